// Movies whose pictures are not a whole number of 16-pixel blocks wide or high, loaded as
// texture graphs and drawn through the device: the back buffer shows exactly the
// libraries' own decode of the file in every column, and no heap block was written past
// its end (each carries a canary while the movie is open; deleting the graph releases the
// frame block).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/graphs/graph_handles.h"
#include "engine/include/vomur.h"
#include "platform/testing/fake_system.h"
#include "tests/d3d/d3d_draw_session.h"
#include "tests/movie/frame_columns_check.h"
#include "tests/movie/movie_fixtures.h"

namespace {

class MovieTextureColumns : public d3d_test::D3DDrawSession, public ::testing::WithParamInterface<ColumnsMovie> {};

TEST_P(MovieTextureColumns, EveryColumnIsTheDecodersAndTheFrameTakesEveryWrite) {
    const ColumnsMovie& movie = GetParam();
    std::string file;
    const ReferenceFrames reference = WriteColumnsMovie(movie, &file);
    ASSERT_EQ(reference.frames.size(), 1u) << "no frame decoded of " << file;
    ASSERT_EQ(reference.width, movie.width);

    HeapCanaries canaries(kFrameCanaryBytes);
    const int graph = ApiLoadImageAsGraph(file.c_str(), 0);
    ASSERT_GT(graph, 0);
    ASSERT_EQ(GetGraphRecord(graph)->creation.texture, 1);
    constexpr int kX = 9, kY = 4;
    FillBack(0);
    ASSERT_EQ(ApiDrawGraphAtPoint(kX, kY, graph, 0), 0);
    const std::vector<std::uint32_t> shown = ReadBack(RECT{kX, kY, kX + movie.width, kY + movie.height});
    ASSERT_EQ(DeleteGraphHandle(graph, 0), 0);

    ExpectEveryColumn(reference, [&](int x, int y) {
        return shown[static_cast<std::size_t>(y) * static_cast<std::size_t>(movie.width) + static_cast<std::size_t>(x)];
    });
    const platform_hooks::HeapCanaryDamage damage = canaries.Take();
    EXPECT_EQ(damage.blocks, 0u) << "written up to " << damage.farthest << " bytes past a block's end";
}

INSTANTIATE_TEST_SUITE_P(Movies, MovieTextureColumns, ::testing::ValuesIn(kColumnsMovies),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
