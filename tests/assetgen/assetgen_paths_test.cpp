// The asset tool and its output folder that the asset checks read and run, as the file
// system names them from a checkout in any folder.
#include <gtest/gtest.h>

#include "tests/support/build_paths.h"

TEST(AssetgenPaths, TheToolAndItsDataFolderExist) {
    const ExpectedPath paths[] = {
        {"ASSETGEN_DAT_DIR", ASSETGEN_DAT_DIR, PathKind::kFolder},
        {"ASSETGEN_TOOL", ASSETGEN_TOOL, PathKind::kProgram},
    };
    for (const ExpectedPath& p : paths) EXPECT_TRUE(NamesWhatItShould(p));
}
