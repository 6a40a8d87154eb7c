// A test without a part of its set-up (a GL context, Xvfb): a skip, or in a CI run a failure.
#include "tests/support/no_gl_context.h"

#include <gtest/gtest.h>

#include <cstdlib>

bool MissingSetUpFails() {
    const char* ci = std::getenv("CI");
    if (ci == nullptr) return false;
    const std::string value = ci;
    return !value.empty() && value != "false" && value != "0";
}

void MissingSetUp(const std::string& why, const std::string& part) {
    if (MissingSetUpFails()) FAIL() << why << " (CI is set: the install step should have made " << part << " work)";
    GTEST_SKIP() << why;
}

void NoGlContext(const std::string& why) { MissingSetUp(why, "GL"); }
