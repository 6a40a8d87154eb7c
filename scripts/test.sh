#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test headless but those that only read the
# checkout, runs the threaded subsystems (and a reopen of standard output while a thread
# prints) again under ThreadSanitizer, and builds everything once more optimised and without
# sanitizers: every test runs there, and the benchmarks are built in that same build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOMUR_SANITIZE=ON -DVOMUR_BUILD_TESTS=ON
cmake --build build/test -j "$jobs"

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
