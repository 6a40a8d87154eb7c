// Movies whose pictures are not a whole number of 16-pixel blocks wide or high, loaded as
// graphs and drawn: every pixel of every column shows exactly what the libraries' own
// decode of the file shows, and the frame's memory takes every write of its conversion. Each heap block
// carries a canary after its end while the movie is open; deleting the graph releases the
// frame block, and no canary may have been written over (the conversion's writes happen in
// FFmpeg's libraries, where the sanitizer does not see them).
extern "C" {
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/graphics/graphics.h"
#include "engine/graphics/graphs/graph_handles.h"
#include "engine/include/vomur.h"
#include "engine/movie/movie.h"
#include "engine/movie/movie_record.h"
#include "platform/testing/display_testing.h"
#include "platform/testing/fake_system.h"
#include "tests/movie/movie_fixtures.h"
#include "tests/support/engine_session.h"
#include "tests/support/engine_testing/core_testing.h"
#include "tests/support/engine_testing/movie_testing.h"

namespace {

struct ColumnsMovie {
    const char* name;
    const char* container;  // null: Ogg Theora, played by the engine's own decoder
    const char* codec;
    int width;
    int height;
    int pixel_format;  // the encoder's AVPixelFormat
};
void PrintTo(const ColumnsMovie& movie, std::ostream* out) { *out << movie.name; }

const ColumnsMovie kColumnsMovies[] = {
    {"Mpeg4_170x120", "avi", "mpeg4", 170, 120, AV_PIX_FMT_YUV420P},
    {"Mpeg4_162x122", "avi", "mpeg4", 162, 122, AV_PIX_FMT_YUV420P},
    {"Mpeg4_178x122", "avi", "mpeg4", 178, 122, AV_PIX_FMT_YUV420P},
    {"Mpeg4_250x120", "avi", "mpeg4", 250, 120, AV_PIX_FMT_YUV420P},
    {"Mpeg4_98x34", "avi", "mpeg4", 98, 34, AV_PIX_FMT_YUV420P},
    {"Mpeg4_33x17", "avi", "mpeg4", 33, 17, AV_PIX_FMT_YUV420P},
    {"H264_170x120", "mp4", "libx264", 170, 120, AV_PIX_FMT_YUV420P},
    {"H264_162x122", "mp4", "libx264", 162, 122, AV_PIX_FMT_YUV420P},
    {"H264_178x122", "mp4", "libx264", 178, 122, AV_PIX_FMT_YUV420P},
    {"H264_130x18_444", "mp4", "libx264", 130, 18, AV_PIX_FMT_YUV444P},
    {"Mjpeg_170x120", "avi", "mjpeg", 170, 120, AV_PIX_FMT_YUV420P},
    {"Mjpeg_178x122_422", "avi", "mjpeg", 178, 122, AV_PIX_FMT_YUV422P},
    {"Mjpeg_322x50_422", "avi", "mjpeg", 322, 50, AV_PIX_FMT_YUV422P},
    {"Mjpeg_33x17", "avi", "mjpeg", 33, 17, AV_PIX_FMT_YUV420P},
    {"Theora_170x120", nullptr, "theora", 170, 120, AV_PIX_FMT_YUV420P},
    {"Theora_178x122", nullptr, "theora", 178, 122, AV_PIX_FMT_YUV420P},
    {"Theora_33x17", nullptr, "theora", 33, 17, AV_PIX_FMT_YUV420P},
};

// Bytes of canary after each heap block: far more than a conversion's row reaches.
constexpr std::size_t kCanaryBytes = 4096;

class MovieFrameColumns : public ::testing::TestWithParam<ColumnsMovie> {
protected:
    void TearDown() override {
        if (up_) EXPECT_EQ(ApiTerminateLibrary(), 0);
    }
    // Writes the movie, three frames long, to `*file` and returns its first frame as the
    // libraries decode it: FFmpeg's libraries, decoding and converting as they do for their
    // own programs; for Theora, libtheoradec and the conversion the engine's Theora player
    // is written to (each 2 x 2 block of pixels has its one sample of colour, where
    // libswscale's bilinear conversion of an odd-width picture blends neighbouring samples).
    ReferenceFrames WriteMovie(std::string* file) {
        const ColumnsMovie& movie = GetParam();
        if (movie.container == nullptr) {
            TheoraFixture f;
            f.picture_width = movie.width;
            f.picture_height = movie.height;
            f.coded_width = (movie.width + 15) / 16 * 16;
            f.coded_height = (movie.height + 15) / 16 * 16;
            f.frames = 3;
            const std::vector<std::uint8_t> bytes = MakeTheoraFile(f);
            *file = "movie.ogv";
            WriteFileBytes(*file, bytes);
            ReferenceFrames reference = DecodeTheoraReference(bytes);
            reference.frames.resize(1);
            return reference;
        }
        *file = std::string("movie.") + movie.container;
        WriteFileBytes(*file,
                       MakeFfmpegPatternFile(movie.container, movie.codec, movie.width, movie.height, 3, movie.pixel_format));
        return DecodeFfmpegFirstFrame(*file);
    }
    engine_test::EngineSession session_;
    PresentCapture capture_;
    bool up_ = false;
};

TEST_P(MovieFrameColumns, EveryColumnIsTheDecodersAndTheFrameTakesEveryWrite) {
    const ColumnsMovie& movie = GetParam();
    std::string file;
    const ReferenceFrames reference = WriteMovie(&file);
    ASSERT_EQ(reference.frames.size(), 1u) << "no frame decoded of " << file;
    ASSERT_EQ(reference.width, movie.width);
    ASSERT_EQ(reference.height, movie.height);
    // The last columns are there to be lost: the file's are white where its others are not.
    const std::vector<std::uint8_t>& want = reference.frames[0];
    const auto at = [&](int x, int y) { return &want[(static_cast<std::size_t>(y) * movie.width + x) * 4]; };
    if (movie.container != nullptr) {
        EXPECT_GE(at(movie.width - 1, 0)[1], 250);
        EXPECT_LT(at(movie.width - 3, 0)[1], 250);
    }

    HeapCanaries canaries(kCanaryBytes);
    ASSERT_EQ(ApiInitializeLibrary(), 0);
    up_ = true;
    ASSERT_EQ(GetScreenBitDepth(), 32);
    ASSERT_EQ(ApiChooseDrawTarget(kDrawTargetBack), 0);
    const int graph = ApiLoadImageAsGraph(file.c_str(), 1);
    ASSERT_GT(graph, 0);
    EXPECT_EQ(GetMovieRecord(GetGraphRecord(graph)->movie)->theora_flag, movie.container == nullptr ? 1 : 0);
    constexpr int kX = 7, kY = 5;
    ASSERT_EQ(ApiClearDrawTarget(), 0);
    ASSERT_EQ(ApiDrawGraphAtPoint(kX, kY, graph, 0), 0);
    capture_.Take();
    ASSERT_EQ(ApiFlipScreen(), 0);
    const auto frames = capture_.Take();
    ASSERT_FALSE(frames.empty());
    const platform_hooks::PresentedFrame& shown = frames.back();
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(DeleteGraphHandle(graph, 0), 0);

    // Pixels other than the decode's, counted per column.
    std::vector<int> wrong(static_cast<std::size_t>(movie.width));
    int reported = 0;
    for (int y = 0; y < movie.height; ++y) {
        for (int x = 0; x < movie.width; ++x) {
            const std::uint32_t got = shown.pixels[static_cast<std::size_t>(kY + y) * 640 + kX + x];
            const std::uint8_t* p = at(x, y);
            const std::uint32_t colour = static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
            if ((got & 0xFFFFFF) == colour) continue;
            ++wrong[static_cast<std::size_t>(x)];
            if (reported++ < 5) {
                ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << (got & 0xFFFFFF) << " instead of "
                              << colour;
            }
        }
    }
    for (int x = 0; x < movie.width; ++x) EXPECT_EQ(wrong[static_cast<std::size_t>(x)], 0) << "column " << x;

    const platform_hooks::HeapCanaryDamage damage = canaries.Take();
    EXPECT_EQ(damage.blocks, 0u) << "written up to " << damage.farthest << " bytes past a block's end";
}

INSTANTIATE_TEST_SUITE_P(Movies, MovieFrameColumns, ::testing::ValuesIn(kColumnsMovies),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
