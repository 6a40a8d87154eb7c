#!/usr/bin/env bash
# A game author's project (author_game/ beside this script) on the engine, in a temporary
# folder. Brought in with add_subdirectory of the checkout, only the engine's libraries (the
# engine, the platform layer and its console start-up) and the author's program are part of
# the build (the default build type, the quickest to
# compile; no sanitizers); the program runs headless: the engine starts, draws, flips and
# ends with status 0, its CP932 line reaches standard output in the terminal's character
# set, and standard error has only the engine's line that the sound is off. Brought in with
# FetchContent (the repository replaced by the checkout), the project configures with its
# program linking `vomur`.
# Usage: author_project_test.sh CHECKOUT CMAKE GENERATOR C_COMPILER CXX_COMPILER
set -uo pipefail
checkout=$1 cmake=$2 generator=$3 cc=$4 cxx=$5
fixture=$(cd "$(dirname "$0")/author_game" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $1"; failed=1; }

configure() {  # configure BUILD_DIR EXTRA_ARGS...
  local dir=$1; shift
  "$cmake" -S "$fixture" -B "$dir" -G "$generator" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" "$@" >"$dir.log" 2>&1 ||
    { cat "$dir.log"; return 1; }
}

run_program() {  # runs the author's program from a folder of its own
  mkdir "$work/run"
  (cd "$work/run" && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LC_ALL=C.UTF-8 \
    "$work/subdir/mygame" >"$work/stdout" 2>"$work/stderr")
  local status=$?
  [ "$status" = 0 ] || fail "the author's program ended with status $status"
  [ "$(cat "$work/stdout")" = "ゲーム" ] || fail "standard output: $(od -c "$work/stdout")"
  # The dummy audio driver is no sound device: the engine runs on without sound, and says so.
  [ "$(cat "$work/stderr")" = "Sound is off: no sound device could be opened." ] ||
    fail "standard error: $(cat "$work/stderr")"
}

if configure "$work/subdir" -DVOMUR_CHECKOUT="$checkout"; then
  # Only the engine's folders were read: no game, asset tool, tests or benchmarks.
  extra=""
  for folder in game tools tests bench; do
    [ -e "$work/subdir/vomur/$folder" ] && extra+=" $folder"
  done
  if [ -n "$extra" ]; then
    fail "the engine's folders built by default in an author's project:$extra"
  elif "$cmake" --build "$work/subdir" -j "$(nproc)" >"$work/build.log" 2>&1; then
    libraries=$(cd "$work/subdir/vomur" && echo *.a)
    [ "$libraries" = "libvomur_console_startup.a libvomur_engine.a libvomur_platform.a" ] ||
      fail "the engine's libraries built by default in an author's project: $libraries"
    run_program
  else
    tail -n 40 "$work/build.log"
    fail "add_subdirectory: the author's project does not build"
  fi
else
  fail "add_subdirectory: the author's project does not configure"
fi

if configure "$work/fetch" -DAUTHOR_GAME_FETCH=ON -DFETCHCONTENT_SOURCE_DIR_VOMUR="$checkout" \
     --graphviz="$work/fetch.dot"; then
  grep -q '// mygame -> vomur$' "$work/fetch.dot" || fail "FetchContent: mygame does not link vomur"
else
  fail "FetchContent: the author's project does not configure"
fi

exit $failed
