// Tests that pass, fail, skip, and skip and then end the process badly, linked with the test
// programs' main (tests/support/test_main.cpp) and listed as the test programs' tests are:
// tests/build/skip_status_test.sh runs them through ctest and checks how each is listed.
// Not part of the test tree; several of these fail on purpose.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

TEST(SkipStatus, Passes) {}

TEST(SkipStatus, Fails) { ADD_FAILURE() << "failing on purpose"; }

TEST(SkipStatus, Skips) { GTEST_SKIP() << "skipping on purpose"; }

// After main, as the leak checker ends a process whose leaks it reports: with a status of
// its own, without running anything else.
TEST(SkipStatus, SkipsThenEndsWithAFailingStatusAfterMain) {
    std::atexit([] { _exit(23); });
    GTEST_SKIP() << "skipping on purpose";
}

TEST(SkipStatus, SkipsThenAbortsAfterMain) {
    std::atexit([] { std::abort(); });
    GTEST_SKIP() << "skipping on purpose";
}

TEST(SkipStatus, FailsThenSkips) {
    ADD_FAILURE() << "failing on purpose";
    GTEST_SKIP() << "skipping on purpose";
}
