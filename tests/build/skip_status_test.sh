#!/usr/bin/env bash
# How ctest lists a test that passes, fails or skips (tests/build/skip_status): the cases'
# program is listed by the test programs' own listing (its ctest file, made by
# vomur_discover_tests) and run by ctest in a folder of its own. A test is skipped only
# when it skipped and its process ended cleanly; one that skipped and then ended with a
# failing status after main (as the leak checker ends a process), or aborted, is a failure.
# Usage: skip_status_test.sh CTEST CASES_CTEST_FOLDER
set -uo pipefail
ctest=$1
cases=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$cases/CTestTestfile.cmake" "$work/"
LC_ALL=C "$ctest" --test-dir "$work" > "$work/out" 2>&1
echo "ctest ended with $?"

# Each case and how ctest lists it: the words between the dots after its name and its time.
expected="Passes|Passed
Fails|***Failed
Skips|***Skipped
SkipsThenEndsWithAFailingStatusAfterMain|***Failed
SkipsThenAbortsAfterMain|Subprocess aborted***Exception:
FailsThenSkips|***Failed"
listed=$(sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: SkipStatus\.([A-Za-z]+) \.+ *(.*[^ ]) +[0-9.]+ sec$/\1|\2/p' "$work/out" | sort)
if [ "$listed" != "$(sort <<<"$expected")" ]; then
  echo "FAILED: the cases were listed otherwise"
  echo "--- expected"; sort <<<"$expected"
  echo "--- listed"; echo "$listed"
  echo "--- ctest's output"; cat "$work/out"
  exit 1
fi
if grep -q "CMake Error" "$work/out"; then
  echo "FAILED: the listing reported an error"; cat "$work/out"; exit 1
fi
echo "every case listed as expected"
