// Movies whose pictures are not a whole number of 16-pixel blocks wide or high, loaded as
// graphs and drawn in software: every pixel of every column shows exactly what the
// libraries' own decode of the file shows, and the frame's memory takes every write of its
// conversion. Each heap block carries a canary after its end while the movie is open;
// deleting the graph releases the frame block, and no canary may have been written over
// (the conversion's writes happen in FFmpeg's libraries, where the sanitizer does not see
// them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/graphics.h"
#include "engine/graphics/graphs/graph_handles.h"
#include "engine/include/vomur.h"
#include "engine/movie/movie.h"
#include "engine/movie/movie_record.h"
#include "platform/testing/display_testing.h"
#include "platform/testing/fake_system.h"
#include "tests/movie/frame_columns_check.h"
#include "tests/movie/movie_fixtures.h"
#include "tests/support/engine_session.h"
#include "tests/support/engine_testing/core_testing.h"
#include "tests/support/engine_testing/movie_testing.h"

namespace {

class MovieFrameColumns : public ::testing::TestWithParam<ColumnsMovie> {
protected:
    void TearDown() override {
        if (up_) EXPECT_EQ(ApiTerminateLibrary(), 0);
    }
    engine_test::EngineSession session_;
    PresentCapture capture_;
    bool up_ = false;
};

TEST_P(MovieFrameColumns, EveryColumnIsTheDecodersAndTheFrameTakesEveryWrite) {
    const ColumnsMovie& movie = GetParam();
    std::string file;
    const ReferenceFrames reference = WriteColumnsMovie(movie, &file);
    ASSERT_EQ(reference.frames.size(), 1u) << "no frame decoded of " << file;
    ASSERT_EQ(reference.width, movie.width);
    ASSERT_EQ(reference.height, movie.height);

    HeapCanaries canaries(kFrameCanaryBytes);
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

    ExpectEveryColumn(reference, [&](int x, int y) {
        return shown.pixels[static_cast<std::size_t>(kY + y) * 640 + static_cast<std::size_t>(kX + x)];
    });
    const platform_hooks::HeapCanaryDamage damage = canaries.Take();
    EXPECT_EQ(damage.blocks, 0u) << "written up to " << damage.farthest << " bytes past a block's end";
}

INSTANTIATE_TEST_SUITE_P(Movies, MovieFrameColumns, ::testing::ValuesIn(kColumnsMovies),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
