// The programs the console tests start, as the file system names them from a checkout in
// any folder.
#include <gtest/gtest.h>

#include "tests/support/build_paths.h"

TEST(ConsoleProgramPaths, TheProgramsTheConsoleTestsStartExist) {
    const ExpectedPath paths[] = {
        {"VOMUR_CONSOLE_PROGRAM", VOMUR_CONSOLE_PROGRAM, PathKind::kProgram},
        {"VOMUR_CONSOLE_OUTPUT_CASES", VOMUR_CONSOLE_OUTPUT_CASES, PathKind::kProgram},
        {"VOMUR_PLAIN_OUTPUT_CASES", VOMUR_PLAIN_OUTPUT_CASES, PathKind::kProgram},
        {"VOMUR_STATIC_OUTPUT_CASES", VOMUR_STATIC_OUTPUT_CASES, PathKind::kProgram},
    };
    for (const ExpectedPath& p : paths) EXPECT_TRUE(NamesWhatItShould(p));
}
