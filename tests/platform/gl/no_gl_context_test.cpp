// A test without a GL context skips, and fails in a CI run: the decision on each value of
// CI, and what reaches the test's results.
#include "tests/support/no_gl_context.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/environment_kept.h"

namespace {

struct CiCase {
    const char* value;  // null: CI unset
    bool fails;
};

constexpr CiCase kCiCases[] = {{nullptr, false}, {"", false},    {"false", false},
                               {"0", false},     {"true", true}, {"1", true}};

TEST(NoGlContext, SkipsOutsideACiRunAndFailsInOne) {
    const EnvironmentKept kept("CI");
    for (const CiCase& c : kCiCases) {
        SCOPED_TRACE(c.value == nullptr ? "CI unset" : std::string("CI=") + c.value);
        if (c.value == nullptr) {
            unsetenv("CI");
        } else {
            setenv("CI", c.value, 1);
        }
        EXPECT_EQ(MissingGlContextFails(), c.fails);

        ::testing::TestPartResultArray results;
        {
            const ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            NoGlContext("no context here");
        }
        ASSERT_EQ(results.size(), 1);
        const ::testing::TestPartResult& result = results.GetTestPartResult(0);
        EXPECT_EQ(result.type(),
                  c.fails ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip);
        EXPECT_NE(std::string(result.message()).find("no context here"), std::string::npos) << result.message();
    }
}

}  // namespace
