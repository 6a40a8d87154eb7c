// How long a test may run, and how long its waits may be. A test that waits for something
// to happen (a window, a line from its child, the child's end) waits as long as the test
// itself may run: on a busy machine the event may come late, and only the test's own limit
// says when it is too late. The limit is ctest's TIMEOUT of every test, set from the same
// number in tests/CMakeLists.txt.
#pragma once

inline constexpr int kTestLimitSeconds = VOMUR_TEST_LIMIT_SECONDS;

// Milliseconds left until the test's limit (counted from the start of the test's process),
// less a margin in which the test still reports what it waited for and ends its children;
// at least 1.
int TestWaitMs();
// The same in whole seconds, at least 1: the time limit of a child of the test.
unsigned TestWaitSeconds();
