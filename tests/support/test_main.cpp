// The main of every test program: runs the tests as GoogleTest's own main does, and says
// through its exit status when the tests it ran were all skipped (VOMUR_TEST_SKIPPED_EXIT,
// ctest's SKIP_RETURN_CODE of every test, tests/CMakeLists.txt). ctest lists a test as
// skipped by that status alone, so a test that skipped and then failed on its way out (a
// leak the leak checker reports after main, a crash in a destructor) ends with another
// status and is listed as failed.
#include <gtest/gtest.h>

namespace {

constexpr int kSkippedExit = VOMUR_TEST_SKIPPED_EXIT;

// True when at least one test ran and every test that ran was skipped.
bool AllRunTestsSkipped(const ::testing::UnitTest& tests) {
    return tests.test_to_run_count() > 0 && tests.skipped_test_count() == tests.test_to_run_count();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (result != 0) return result;
    // Listing the tests (--gtest_list_tests) runs none: nothing is skipped and this is 0.
    return AllRunTestsSkipped(*::testing::UnitTest::GetInstance()) ? kSkippedExit : 0;
}
