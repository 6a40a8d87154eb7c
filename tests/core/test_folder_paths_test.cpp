// The folders every test program is given by the build: the fixture files and the build
// folder of the tests, as the file system names them from a checkout in any folder.
#include <gtest/gtest.h>

#include "tests/support/build_paths.h"

TEST(TestFolderPaths, TheDataAndOutputFoldersExist) {
    const ExpectedPath paths[] = {
        {"VOMUR_TEST_DATA_DIR", VOMUR_TEST_DATA_DIR, PathKind::kFolder},
        {"VOMUR_TEST_DATA_DIR/core", std::string(VOMUR_TEST_DATA_DIR) + "/core", PathKind::kFolder},
        {"VOMUR_TEST_OUTPUT_DIR", VOMUR_TEST_OUTPUT_DIR, PathKind::kFolder},
    };
    for (const ExpectedPath& p : paths) EXPECT_TRUE(NamesWhatItShould(p));
}
