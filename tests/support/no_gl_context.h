// What a test does when a part of the set-up that the install step puts in place is
// missing (an OpenGL 3.3 context, Xvfb): it skips, except in a CI run (CI set in the
// environment), where the missing part means the set-up is broken, and the test fails.
#pragma once

#include <string>

// True when a missing part of the set-up fails the test instead of skipping it: CI is set
// to a value other than empty, "false" and "0".
bool MissingSetUpFails();

// Ends the test for want of a part of the set-up, `why` saying what is missing and `part`
// naming what the install step should have made work: a fatal failure where
// MissingSetUpFails(), else a skip. The caller returns right after it.
void MissingSetUp(const std::string& why, const std::string& part);

// MissingSetUp for want of a GL context, `why` saying what could not be made.
void NoGlContext(const std::string& why);
