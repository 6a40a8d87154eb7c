// The game's data folder and program that its tests use, and the folder they leave their
// pictures in, as the file system names them from a checkout in any folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/build_paths.h"

TEST(GamePaths, TheDataFolderTheProgramAndTheBuildFolderOfThePicturesExist) {
    // The pictures' folder is made by the tests that write it, below the build folder.
    const std::filesystem::path build_folder = std::filesystem::path(TRELLIGAN_SHOT_DIR).parent_path().parent_path();
    const ExpectedPath paths[] = {
        {"TRELLIGAN_DAT_DIR", TRELLIGAN_DAT_DIR, PathKind::kFolder},
        {"TRELLIGAN_DAT_DIR/title.png", std::string(TRELLIGAN_DAT_DIR) + "/title.png", PathKind::kFile},
        {"TRELLIGAN_PROGRAM", TRELLIGAN_PROGRAM, PathKind::kProgram},
        {"TRELLIGAN_SHOT_DIR/../..", build_folder.string(), PathKind::kFolder},
    };
    for (const ExpectedPath& p : paths) EXPECT_TRUE(NamesWhatItShould(p));
}
