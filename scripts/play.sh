#!/usr/bin/env bash
# Plays TRELLIGAN: installs what is missing, builds the game optimised (build/play) and
# starts it in a window from build/play, the folder that holds the built dat/ and keeps
# save_data.dat (the ranking) between runs. The game asks first whether to run full screen.
# When nothing has changed since the last build (no file of the tree, no installed package,
# and none of the data files it made), the game starts at once, without asking the package
# manager or the build. Data files found missing or changed are made again first.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/play
stamp=$build/.built

changed_since() {  # prints the first file of the tree (build output and git's own files aside) newer than $1
  find . \( -path ./build -o -path ./.git \) -prune -o -newer "$1" -print -quit
}

data_sums() {  # prints a checksum, the size and the name of each data file in $build/dat
  (export LC_ALL=C; cd "$build/dat" 2>/dev/null && exec cksum -- * 2>/dev/null) || true
}

# The stamp holds the data files' checksums as the last build left them.
built() {
  [ -s "$stamp" ] && [ -x "$build/game/trelligan" ] && [ ! /var/lib/dpkg/status -nt "$stamp" ] &&
    [ -z "$(changed_since "$stamp")" ] && [ "$(data_sums)" = "$(<"$stamp")" ]
}

if ! built; then
  mkdir -p "$build"
  # One build at a time: a second start waits here for the first's build to end, and then
  # builds only what is still not built. The lock ends with the block, before the game starts.
  {
    flock 9
    if ! built; then
      bash scripts/install-deps.sh
      # Stamped as of the build's start: a file changed while it runs is built next time.
      touch "$stamp.next"
      # The build makes the data files again only when one is missing, not when one is changed.
      [ -f "$stamp" ] && [ "$(data_sums)" != "$(<"$stamp")" ] && rm -rf "$build/dat"
      # The build re-runs the configure step by itself when a build file changes.
      [ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOMUR_BUILD_TESTS=OFF >/dev/null
      cmake --build "$build" -j "$(nproc)" --target trelligan assetgen_data
      data_sums >"$stamp.next.sums"
      touch -r "$stamp.next" "$stamp.next.sums"
      mv "$stamp.next.sums" "$stamp"
      rm "$stamp.next"
    fi
  } 9>"$build/.lock"
fi

cd "$build"
exec ./game/trelligan
