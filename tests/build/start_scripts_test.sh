#!/usr/bin/env bash
# The set-up scripts on a small tree made here, with the package tools and the build
# replaced by recorders on PATH:
#   install-deps.sh asks for all packages in one query and installs only the missing ones;
#   play.sh starts the built game without asking the package manager or the build again
#   when nothing has changed, and builds again when a file is changed, added or removed
#   (also while the last build ran), the game is missing, or the data files it built are
#   missing or changed; it drops the data files only when one of them is changed; a second
#   play.sh started during a build waits for it and then starts the game.
set -uo pipefail
scripts=$1
# Every wait for the other start is bounded by the tests' own limit (seconds).
export WAIT_LIMIT=${2:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
calls=$work/calls
bin=$work/bin
mkdir -p "$bin"

check() {  # check NAME WANTED ACTUAL
  if [ "$2" != "$3" ]; then
    printf 'FAILED: %s\n  wanted: %s\n  got:    %s\n' "$1" "$2" "$3"; failed=1
  else
    echo "ok: $1"
  fi
}

# Recorders: each call leaves one line in $calls.
cat >"$bin/dpkg-query" <<'SH'
#!/usr/bin/env bash
echo "dpkg-query" >>"$CALLS"
for a in "$@"; do case "$a" in -*) ;; "$MISSING") ;; *) echo "$a installed" ;; esac; done
SH
# apt-get's update fails as it does while another process holds the package lists' lock, as
# long as the count in $LOCKED (a file) is above 0, counting it down; with FAIL set it fails
# for another reason. Its messages are in English only in the C locale, as apt's are: in
# another (LC_ALL, else LC_MESSAGES, else LANG) the lock's are in German.
cat >"$bin/apt-get" <<'SH'
#!/usr/bin/env bash
echo "apt-get $*" >>"$CALLS"
locale=${LC_ALL:-${LC_MESSAGES:-${LANG:-C}}}
if [[ " $* " == *" update "* ]]; then
  if [ -n "${FAIL:-}" ]; then echo "E: Failed to fetch the package lists" >&2; exit 100; fi
  left=$(cat "$LOCKED" 2>/dev/null || echo 0)
  if ((left > 0)); then
    echo $((left - 1)) >"$LOCKED"
    if [[ $locale == C || $locale == C.* || $locale == POSIX ]]; then
      echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 7 (apt-get)" >&2
      echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
    else
      echo "E: Sperre /var/lib/apt/lists/lock konnte nicht erlangt werden. Sie wird von Prozess 7 (apt-get) gehalten." >&2
      echo "E: Das Verzeichnis /var/lib/apt/lists/ kann nicht gesperrt werden." >&2
    fi
    exit 100
  fi
fi
SH
# The clock the set-up script reads its deadline from (date +%s) is the count of seconds in
# $CLOCK (a file); the pause between tries is recorded, moves that clock on and returns at
# once. Any other use of date is the real one.
cat >"$bin/sleep" <<'SH'
#!/usr/bin/env bash
echo "sleep $*" >>"$CALLS"
echo $(($(cat "$CLOCK") + $1)) >"$CLOCK"
SH
cat >"$bin/date" <<SH
#!/usr/bin/env bash
if [ "\$*" = +%s ]; then cat "\$CLOCK"; else exec $(command -v date) "\$@"; fi
SH
cat >"$bin/sudo" <<'SH'
#!/usr/bin/env bash
exec "$@"
SH
# The build: configuring writes build.ninja, building writes the game, which says it ran,
# and the data files ("data" in the calls). As in the real build, the data files are written
# again only when one of them is missing: one that is there but changed is left as it is.
# With EDIT set the build changes that file while it runs, at a time the file system tells
# apart from the build's start; with HOLD set it says "build started" on $SIGNAL and waits
# for a line on $GO before it goes on.
cat >"$bin/cmake" <<'SH'
#!/usr/bin/env bash
if [ "$1" = --build ]; then
  echo "build" >>"$CALLS"
  if [ -n "${EDIT:-}" ]; then
    : >"$WORK/build-began"
    for _ in $(seq 10000); do [ "$EDIT" -nt "$WORK/build-began" ] && break; touch "$EDIT"; done
  fi
  if [ -n "${HOLD:-}" ]; then
    echo "build started" >"$SIGNAL"
    read -r -t "$WAIT_LIMIT" _ <"$GO"
  fi
  mkdir -p "$2/game"; printf '#!/bin/sh\necho game ran\n' >"$2/game/trelligan"; chmod +x "$2/game/trelligan"
  if [ ! -f "$2/dat/bg.png" ] || [ ! -f "$2/dat/end.ogg" ]; then
    echo "data" >>"$CALLS"
    mkdir -p "$2/dat"; echo "picture" >"$2/dat/bg.png"; echo "music" >"$2/dat/end.ogg"
  fi
else
  echo "configure" >>"$CALLS"
  mkdir -p build/play; : >build/play/build.ninja
fi
SH
# The lock play.sh takes around its build; with LOCK_SIGNAL set it first says "waits for the
# lock" there.
cat >"$bin/flock" <<SH
#!/usr/bin/env bash
[ -z "\${LOCK_SIGNAL:-}" ] || echo "waits for the lock" >"\$LOCK_SIGNAL"
exec $(command -v flock) "\$@"
SH
chmod +x "$bin"/*
export PATH="$bin:$PATH" CALLS=$calls WORK=$work CLOCK=$work/clock
echo 1000000 >"$CLOCK"

# install-deps.sh: one query for the whole list; only the package it does not list is installed.
# The update and the install wait for another package manager's lock until one deadline, 900 s
# after the first try: each apt-get is given the seconds left of it.
export MISSING=zenity LOCKED=$work/locked
update() { echo "apt-get -o DPkg::Lock::Timeout=$1 update -q"; }
install() { echo "apt-get -o DPkg::Lock::Timeout=$1 install -y -q --no-install-recommends zenity"; }
: >"$calls"
bash "$scripts/install-deps.sh" >/dev/null
check "one package query, and only the missing package installed" \
  "dpkg-query|$(update 900)|$(install 900)" "$(paste -sd'|' "$calls")"
# The update while another process holds the lists' lock: tried again every 5 s until it
# gets it, then the install with what is left of the 900 s; in a German locale too, where
# the lock's message is read in English all the same.
for locale in C de_DE.UTF-8; do
  echo 2 >"$LOCKED"
  : >"$calls"
  said=$(LC_ALL=$locale LANGUAGE=de bash "$scripts/install-deps.sh" 2>&1)
  check "a held lock ($locale): the update is tried again until it is let go, then the install until the same deadline" \
    "dpkg-query|$(update 900)|sleep 5|$(update 895)|sleep 5|$(update 890)|$(install 890)|0" \
    "$(paste -sd'|' "$calls")|$(cat "$LOCKED")"
  check "a held lock ($locale): the wait is said once" 1 \
    "$(grep -c "holds apt's lock: waiting for it (at most 900 s)" <<<"$said")"
done
# A lock never let go: tried until the deadline (180 tries, 5 s apart), then the lock's
# message and a failure.
echo 1000 >"$LOCKED"
: >"$calls"
said=$(bash "$scripts/install-deps.sh" 2>&1)
status=$?
check "a lock never let go: 180 tries until the deadline, then the lock's message, a failure and no install" \
  "180|$(update 900)|$(update 5)|179|0|1|1" \
  "$(grep -c " update " "$calls")|$(grep " update " "$calls" | head -1)|$(grep " update " "$calls" | tail -1)|$(grep -cx "sleep 5" "$calls")|$(grep -c " install " "$calls")|$status|$(grep -c "^E: Could not get lock /var/lib/apt/lists/lock" <<<"$said")"
# Any other failure of the update is not waited on.
echo 0 >"$LOCKED"
: >"$calls"
said=$(FAIL=1 bash "$scripts/install-deps.sh" 2>&1)
status=$?
check "another failure of the update: said, and no second try" \
  "dpkg-query|$(update 900)|1|E: Failed to fetch the package lists" "$(paste -sd'|' "$calls")|$status|$(grep "^E:" <<<"$said")"
export MISSING=none
: >"$calls"
bash "$scripts/install-deps.sh" >/dev/null
check "nothing installed when nothing is missing" "dpkg-query" "$(paste -sd'|' "$calls")"

# play.sh in a tree of its own.
tree=$work/tree
mkdir -p "$tree/scripts" "$tree/engine"
cp "$scripts/play.sh" "$scripts/install-deps.sh" "$tree/scripts/"
echo "int x;" >"$tree/engine/a.cpp"
play() {  # play: runs play.sh, prints the calls it made and what the game said
  : >"$calls"
  local said
  said=$(bash "$tree/scripts/play.sh" 2>/dev/null | grep -x "game ran")
  echo "$(paste -sd' ' "$calls") -> ${said:-no game}"
}
check "a first start installs, configures and builds" "dpkg-query configure build data -> game ran" "$(play)"
check "a start with nothing changed goes straight to the game" " -> game ran" "$(play)"
echo "int y;" >>"$tree/engine/a.cpp"
check "a changed file is built, and the data files are kept" "dpkg-query build -> game ran" "$(play)"
# The stamp is dated at the build's start: a file changed while the build ran is built next time.
echo "int w;" >>"$tree/engine/a.cpp"
EDIT=$tree/engine/a.cpp play >/dev/null
check "a file changed during the last build is built" "dpkg-query build -> game ran" "$(play)"
check "and then the game is started directly" " -> game ran" "$(play)"
echo "int z;" >"$tree/engine/b.cpp"
play >/dev/null
rm "$tree/engine/b.cpp"
check "a removed file is built" "dpkg-query build -> game ran" "$(play)"
rm "$tree/build/play/game/trelligan"
check "a missing game is built" "dpkg-query build -> game ran" "$(play)"
check "and then started directly" " -> game ran" "$(play)"
# The data the build made, deleted or damaged (also keeping its size), is made again before
# the game starts.
dat=$tree/build/play/dat
for damage in "rm -r dat" "truncate -s 3 dat/bg.png" "echo PICTURE >dat/bg.png"; do
  (cd "$tree/build/play" && eval "$damage")
  check "data after '$damage' is made again" "dpkg-query build data -> game ran|picture|music" \
    "$(play)|$(cat "$dat/bg.png" "$dat/end.ogg" 2>&1 | paste -sd'|')"
  check "and then the game is started directly" " -> game ran" "$(play)"
done

# Two starts at once after a data file changed. The first builds and is held in its build
# until the second waits for the lock; then the second starts the game without a build of its
# own. Each start says on the signal line when it has ended.
mkfifo "$work/signal" "$work/go"
exec 5<>"$work/signal" 6<>"$work/go"
export SIGNAL=$work/signal GO=$work/go
started() {  # started N [VAR=VALUE...]: play.sh in the background, its calls, output and status in $work/N.*
  local n=$1; shift
  (env "$@" CALLS="$work/$n.calls" bash "$tree/scripts/play.sh" >"$work/$n.out" 2>&1
   echo "$?" >"$work/$n.status"; echo "start $n ended" >"$SIGNAL") &
}
signal() { local said=timeout; read -r -t "$WAIT_LIMIT" -u 5 said; echo "$said"; }
: >"$work/1.calls"; : >"$work/2.calls"
echo PICTURE >"$dat/bg.png"
started 1 HOLD=1
check "two starts: the first builds" "build started" "$(signal)"
started 2 LOCK_SIGNAL="$SIGNAL"
check "two starts: the second waits for the first's build" "waits for the lock" "$(signal)"
echo go >&6
check "two starts: both end" "start 1 ended|start 2 ended" "$({ signal; signal; } | sort | paste -sd'|')"
wait
for n in 1 2; do
  check "two starts: start $n's status, output and calls" \
    "0|game ran|$([ "$n" = 1 ] && echo "dpkg-query build data")" \
    "$(cat "$work/$n.status" 2>&1)|$(paste -sd' ' "$work/$n.out")|$(paste -sd' ' "$work/$n.calls")"
done
check "two starts: no file of the build left behind, the data made again" ".built|picture|music" \
  "$(cd "$tree/build/play" && ls -d .built* | paste -sd' ')|$(cat "$dat/bg.png" "$dat/end.ogg" 2>&1 | paste -sd'|')"
check "and then the game is started directly" " -> game ran" "$(play)"

exit "$failed"
