// Movies in other formats are held to a memory bound: one 32-bit frame (the player's frame
// image, or the scratch frame an overlay is written from) and the decoder's pictures
// together within 256 MiB. A file beyond it is refused when it is opened, with the memory
// text, before any of its frames is decoded; one just inside it opens, and so does any
// 3840 x 2160 movie. The files are two frames of one colour each (MPEG-4 in AVI, whose
// header tells the picture size).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file/file.h"
#include "engine/movie/movie.h"
#include "tests/movie/movie_fixtures.h"
#include "tests/movie/refused_open.h"
#include "tests/support/engine_testing/movie_testing.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_log.h"

namespace {

struct Size {
    int width, height;
};

class MediaMemoryBound : public ::testing::Test {
protected:
    void SetUp() override {
        SetupFileAccessTable(nullptr);
        StartTestLog();
        InitYuvToRgbTables();
    }
    void TearDown() override { CloseAllMovies(); }
    // Writes the two-frame movie of `size` to "movie.avi"; false without an MPEG-4 encoder.
    static bool WriteMovie(Size size) {
        const std::vector<std::uint8_t> bytes = MakeFfmpegFile("avi", "mpeg4", size.width, size.height, 2, 25);
        if (bytes.empty()) return false;
        WriteFileBytes("movie.avi", bytes);
        return true;
    }
    ScopedTempDir dir_;
};

// 8176 x 8176 would take about 870 MB by the count; 4096 x 5056 is the first height (in
// whole macroblocks) of that width beyond 256 MiB.
TEST_F(MediaMemoryBound, AMovieBeyondTheBoundIsRefusedAtOpenWithoutDecoding) {
    for (const Size size : {Size{8176, 8176}, Size{4096, 5056}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        if (!WriteMovie(size)) GTEST_SKIP() << "no mpeg4 encoder in this build";
        // A decoded picture of the smaller file alone would be 31 MB.
        movie_test::ExpectRefusedWithinLittleMemory(
            "movie.avi", "メモリの確保に失敗しました in OpenDirectShowMovie"
                         "ムービーファイルオープン処理時にエラーが発生しました");
    }
}

// 4096 x 5040 takes 268,369,920 bytes by the count, 65,536 short of the bound.
TEST_F(MediaMemoryBound, MoviesWithinTheBoundOpen) {
    for (const Size size : {Size{4096, 5040}, Size{3840, 2160}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        if (!WriteMovie(size)) GTEST_SKIP() << "no mpeg4 encoder in this build";
        StartTestLog();
        int width = -1, height = -1;
        const int movie = OpenMovie("movie.avi", &width, &height, 0);
        EXPECT_GE(movie, 0) << ReadTestLogWithoutStamps();
        EXPECT_EQ(width, size.width);
        EXPECT_EQ(height, size.height);
        EXPECT_EQ(CloseMovie(movie), 0);
        EXPECT_EQ(ReadTestLogWithoutStamps(), "");
    }
}

}  // namespace
