/*
 * Checks whether a path handed to a test names what the test expects on the file system, and
 * builds a failure message naming the path, its origin and the kind that was wanted.
 */
#include "tests/support/build_paths.h"

#include <unistd.h>

#include <filesystem>

::testing::AssertionResult NamesWhatItShould(const ExpectedPath& expected) {
    std::error_code error;
    // The error-code overload does not throw; a missing path gets a not-found status, so each
    // check below comes out false.
    const std::filesystem::file_status status = std::filesystem::status(expected.path, error);
    const char* wanted = "a folder";
    bool named = false;
    switch (expected.kind) {
    case PathKind::kFolder:
        named = std::filesystem::is_directory(status);
        break;
    case PathKind::kFile:
        wanted = "a file";
        named = std::filesystem::is_regular_file(status);
        break;
    case PathKind::kProgram:
        wanted = "a program";
        // access with X_OK asks whether the process's real user may run the file.
        named = std::filesystem::is_regular_file(status) && access(expected.path.c_str(), X_OK) == 0;
        break;
    }
    if (named) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << expected.what << " (\"" << expected.path << "\") does not name " << wanted;
}
