// A test without a GL context or without Xvfb skips, and fails in a CI run: the decision on
// each value of CI, and what reaches the test's results.
#include "tests/support/no_gl_context.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "tests/support/environment_kept.h"
#include "tests/support/x_server.h"

namespace {

struct CiCase {
    const char* value;  // null: CI unset
    bool fails;
};

constexpr CiCase kCiCases[] = {{nullptr, false}, {"", false},    {"false", false},
                               {"0", false},     {"true", true}, {"1", true}};

// A way to end a test for want of a part of the set-up, and what its message names.
struct Missing {
    const char* name;
    std::function<void()> end;
    const char* message;
};

const Missing kMissing[] = {{"GL context", [] { NoGlContext("no context here"); }, "no context here"},
                            {"Xvfb", [] { NoXvfb(); }, "Xvfb is not installed"}};

TEST(MissingSetUp, SkipsOutsideACiRunAndFailsInOne) {
    const EnvironmentKept kept("CI");
    for (const CiCase& c : kCiCases) {
        if (c.value == nullptr) {
            unsetenv("CI");
        } else {
            setenv("CI", c.value, 1);
        }
        EXPECT_EQ(MissingSetUpFails(), c.fails);
        for (const Missing& missing : kMissing) {
            SCOPED_TRACE(std::string(missing.name) +
                         (c.value == nullptr ? ", CI unset" : std::string(", CI=") + c.value));
            ::testing::TestPartResultArray results;
            {
                const ::testing::ScopedFakeTestPartResultReporter reporter(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
                missing.end();
            }
            ASSERT_EQ(results.size(), 1);
            const ::testing::TestPartResult& result = results.GetTestPartResult(0);
            EXPECT_EQ(result.type(),
                      c.fails ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip);
            EXPECT_NE(std::string(result.message()).find(missing.message), std::string::npos) << result.message();
        }
    }
}

}  // namespace
