// What a path the build hands to a test program (cmake/VomurPathDefinitions.cmake) must
// name on the file system. A path stored in other bytes than the file system's own (as a
// plain literal is, in CP932, when the checkout's folder has Japanese in its name) names
// nothing there.
#pragma once

#include <gtest/gtest.h>

#include <string>

enum class PathKind { kFolder, kFile, kProgram };

struct ExpectedPath {
    std::string what;  // the macro, or what the path is derived from
    std::string path;
    PathKind kind;
};

// Success when the path names an existing folder, a regular file, or a regular file that the
// user may run, as `kind` says.
::testing::AssertionResult NamesWhatItShould(const ExpectedPath& expected);
