// The test's limit, counted from the start of its process (each test runs in a process of
// its own).
#include "tests/support/test_limit.h"

#include <time.h>

#include <algorithm>

namespace {

// Time to report a failed wait, stop the children and run the exit-time checks before
// ctest ends the test.
constexpr long long kMarginMs = 20000;

long long MonotonicNowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

const long long g_process_start_ms = MonotonicNowMs();

}  // namespace

int TestWaitMs() {
    const long long left = kTestLimitSeconds * 1000LL - kMarginMs - (MonotonicNowMs() - g_process_start_ms);
    return static_cast<int>(std::max(left, 1LL));
}

unsigned TestWaitSeconds() { return static_cast<unsigned>(std::max(TestWaitMs() / 1000, 1)); }
