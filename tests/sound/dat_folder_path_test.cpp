// The game's built data folder that the sound tests read, as the file system names it from
// a checkout in any folder.
#include <gtest/gtest.h>

#include "tests/support/build_paths.h"

TEST(SoundDatFolderPath, TheBuiltDataFolderHoldsTheMusic) {
    const ExpectedPath paths[] = {
        {"VOMUR_DAT_DIR", VOMUR_DAT_DIR, PathKind::kFolder},
        {"VOMUR_DAT_DIR/gover.ogg", std::string(VOMUR_DAT_DIR) + "/gover.ogg", PathKind::kFile},
        {"VOMUR_DAT_DIR/end.ogg", std::string(VOMUR_DAT_DIR) + "/end.ogg", PathKind::kFile},
    };
    for (const ExpectedPath& p : paths) EXPECT_TRUE(NamesWhatItShould(p));
}
