// What a test does when no OpenGL 3.3 context can be made: it skips, except in a CI run
// (CI set in the environment), whose install step has put Mesa's software GL in place: there
// a missing context means the set-up is broken, and the test fails.
#pragma once

#include <string>

// True when a missing GL context fails the test instead of skipping it: CI is set to a
// value other than empty, "false" and "0".
bool MissingGlContextFails();

// Ends the test for want of a GL context, `why` saying what could not be made: a fatal
// failure where MissingGlContextFails(), else a skip. The caller returns right after it.
void NoGlContext(const std::string& why);
