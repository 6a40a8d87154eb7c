#!/usr/bin/env bash
# The set-up scripts on a small tree made here, with the package tools and the build
# replaced by recorders on PATH:
#   install-deps.sh asks for all packages in one query and installs only the missing ones;
#   play.sh starts the built game without asking the package manager or the build again
#   when nothing has changed, and builds again when a file is changed, added or removed,
#   the game is missing, or the data files it built are missing or changed.
set -uo pipefail
scripts=$1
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
cat >"$bin/apt-get" <<'SH'
#!/usr/bin/env bash
echo "apt-get $*" >>"$CALLS"
SH
cat >"$bin/sudo" <<'SH'
#!/usr/bin/env bash
exec "$@"
SH
# The build: configuring writes build.ninja, building writes the game, which says it ran,
# and the data files. As in the real build, the data files are written again only when one
# of them is missing: one that is there but changed is left as it is.
cat >"$bin/cmake" <<'SH'
#!/usr/bin/env bash
if [ "$1" = --build ]; then
  echo "build" >>"$CALLS"
  mkdir -p "$2/game"; printf '#!/bin/sh\necho game ran\n' >"$2/game/trelligan"; chmod +x "$2/game/trelligan"
  if [ ! -f "$2/dat/bg.png" ] || [ ! -f "$2/dat/end.ogg" ]; then
    mkdir -p "$2/dat"; echo "picture" >"$2/dat/bg.png"; echo "music" >"$2/dat/end.ogg"
  fi
else
  echo "configure" >>"$CALLS"
  mkdir -p build/play; : >build/play/build.ninja
fi
SH
chmod +x "$bin"/*
export PATH="$bin:$PATH" CALLS=$calls

# install-deps.sh: one query for the whole list; only the package it does not list is installed.
export MISSING=zenity
: >"$calls"
bash "$scripts/install-deps.sh" >/dev/null
check "one package query, and only the missing package installed" \
  "dpkg-query|apt-get update -q|apt-get install -y -q --no-install-recommends zenity" "$(paste -sd'|' "$calls")"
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
check "a first start installs, configures and builds" "dpkg-query configure build -> game ran" "$(play)"
check "a start with nothing changed goes straight to the game" " -> game ran" "$(play)"
echo "int y;" >>"$tree/engine/a.cpp"
check "a changed file is built" "dpkg-query build -> game ran" "$(play)"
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
  check "data after '$damage' is made again" "dpkg-query build -> game ran|picture|music" \
    "$(play)|$(cat "$dat/bg.png" "$dat/end.ogg" 2>&1 | paste -sd'|')"
  check "and then the game is started directly" " -> game ran" "$(play)"
done

exit "$failed"
