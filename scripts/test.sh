#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, checks that no file of a test program's units leaves the X
# library's macros to the files after it, runs every test headless but those that only read the
# checkout, runs the threaded subsystems (and a reopen of standard output while a thread
# prints) again under ThreadSanitizer, and builds everything once more optimised and without
# sanitizers: every test runs there, and the benchmarks are built in that same build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# The test programs compile a folder's files several to a unit. A file of a unit that does not
# include GoogleTest itself must not leave the X library's macros behind it: the file after it,
# wherever the first leads a unit (which the batch size and the files before it decide), would
# meet them in GoogleTest's header, which declares a `struct None`. Each such file of the
# build's units (`$1`) is run through the preprocessor alone, with its unit's command from
# compile_commands.json, `$2` at a time (some seconds in all); those that leave the X library's
# None defined without GoogleTest's header are named, and the function fails.
x_macros_left_in_units() {
  local build=$1 at_once=$2 directory="" line command unit member i n=0
  local -a args flags members
  local found
  found=$(mktemp -d)
  while IFS= read -r line; do
    case "$line" in
      *'"directory": "'*)
        directory=${line#*\"directory\": \"}
        directory=${directory%\",}
        ;;
      *'"command": "'*'/Unity/unity_'*)
        # The command as the build runs it: JSON's escapes undone, then split as the shell does.
        command=${line#*\"command\": \"}
        command=${command%\",}
        command=${command//\\\\/$'\x01'}
        command=${command//\\\"/\"}
        command=${command//$'\x01'/\\}
        eval "args=($command)"
        flags=()
        unit=""
        for ((i = 0; i < ${#args[@]}; i++)); do
          case "${args[i]}" in
            -o) i=$((i + 1)) ;;
            -c) i=$((i + 1)); unit=${args[i]} ;;
            *) flags+=("${args[i]}") ;;
          esac
        done
        members=()
        while IFS= read -r member; do members+=("$member"); done < <(sed -n 's/^#include "\(.*\)"$/\1/p' "$unit")
        ((${#members[@]})) || continue
        while IFS= read -r member; do
          n=$((n + 1))
          (
            cd "$directory"
            macros=$'\n'$("${flags[@]}" -E -dM -x c++ "$member") || { echo "unit check: $member: the preprocessor failed"; exit; }
            if [[ $macros == *$'\n#define None '* && $macros != *$'\n#define GOOGLETEST_INCLUDE_GTEST_GTEST_H_'* &&
              $macros != *$'\n#define GTEST_INCLUDE_GTEST_GTEST_H_'* ]]; then
              echo "unit check: $member leaves the X library's macros (None) to the file after it in its unit, before GoogleTest's header"
            fi
          ) >"$found/$n" &
          if ((n >= at_once)); then wait -n || true; fi
        done < <(grep -LE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(gtest/gtest|gmock/gmock)\.h>' "${members[@]}")
        ;;
    esac
  done <"$build/compile_commands.json"
  wait
  local report
  report=$(cat "$found"/* 2>/dev/null || true)
  rm -rf "$found"
  [ -z "$report" ] && return 0
  echo "$report"
  return 1
}

jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOMUR_SANITIZE=ON -DVOMUR_BUILD_TESTS=ON
cmake --build build/test -j "$jobs"
x_macros_left_in_units build/test "$jobs"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# intercept_tls_get_addr=0: the leak checker's record of the thread-local blocks that the
# system's GL libraries allocate on the heap guesses a block's bounds from the 16 bytes
# before it whenever the block starts 16 bytes into a page, which the allocator's own
# header there makes a wild range; the leak check at the program's end then crashes on it
# (now and then, in whichever test the heap happens to place the block so). Those blocks
# are given no bounds at all otherwise, so nothing the check reads is lost.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The tests labelled `source` (the include check, the set-up scripts, a game author's project,
# the compiler check) read only the checkout and answer alike in every build: they run once,
# in the last build below.
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 300 -LE '^source$'

# The subsystems that run their own threads, once more under ThreadSanitizer (the
# mutation corpora are single-threaded and already covered above). The suppressions' path
# is quoted: the sanitizer splits its options at spaces, and the checkout's path may hold one.
threaded_labels="file network sound movie"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOMUR_TSAN=ON -DVOMUR_BUILD_TESTS=ON
for label in $threaded_labels platform; do cmake --build build/tsan -j "$jobs" --target "test_$label"; done
TSAN_OPTIONS="halt_on_error=1 suppressions='$PWD/tests/tsan.supp'" ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 300 \
  -L "^($(echo $threaded_labels | tr ' ' '|'))\$" -E "Mutation"
TSAN_OPTIONS="halt_on_error=1 suppressions='$PWD/tests/tsan.supp'" ctest --test-dir build/tsan --output-on-failure --timeout 300 \
  -R "^ConsoleText\.AReopenWhileAnotherThreadPrints"

# Every test once more (the `source` tests for the only time), built optimised and without
# sanitizers: without their runtime the linker resolves some calls differently, only a
# program that links `vomur` may have the engine's standard output, and what a test
# measures must hold in the build a game ships.
# The benchmarks are built in the same build, so they keep compiling; they are run by hand
# when speed is measured.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOMUR_BUILD_TESTS=ON -DVOMUR_BUILD_BENCH=ON
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs" --timeout 300
