// A test without a GL context: a skip, or in a CI run a failure.
#include "tests/support/no_gl_context.h"

#include <gtest/gtest.h>

#include <cstdlib>

bool MissingGlContextFails() {
    const char* ci = std::getenv("CI");
    if (ci == nullptr) return false;
    const std::string value = ci;
    return !value.empty() && value != "false" && value != "0";
}

void NoGlContext(const std::string& why) {
    if (MissingGlContextFails()) FAIL() << why << " (CI is set: the install step should have made GL work)";
    GTEST_SKIP() << why;
}
