// A graph's surface is held to the limit of any pixel block (kGraphImageMaxBytes,
// 256 MiB): a picture that reads within it as 24-bit pixels but whose 32-bit graph would
// take more is refused when it is loaded, with the log's lines, leaving nothing behind; one
// whose graph fits loads, up to the limit itself. The pictures are baseline JPEG files of
// 150 bytes that declare any size and hold no scan data, which the decoder fills with
// mid-grey.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/graphics/graph_test_support.h"
#include "tests/graphics/image_fixtures.h"
#include "tests/support/engine_testing/core_testing.h"

using engine_test::EngineSession;
using engine_test::MaskedLog;

namespace {

class GraphSurfaceLimit : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(ApiInitializeLibrary(), 0); }
    void TearDown() override {
        ASSERT_EQ(ApiTerminateLibrary(), 0);
        EXPECT_EQ(TrackedLiveBlockCount(), 0);
    }
    std::string Log() { return MaskedLog(session_.dir().path() / "Log.txt"); }
    EngineSession session_;
};

TEST_F(GraphSurfaceLimit, APictureWhoseGraphWouldPassTheLimitIsRefusedAndOneWithinItLoads) {
    ASSERT_EQ(GetScreenBitDepth(), 32);
    struct Case {
        unsigned width, height;
        bool loads;
    };
    const Case cases[] = {
        {64, 40, true},
        {8192, 8192, true},   // its graph takes the limit's 268,435,456 bytes
        {9400, 9400, false},  // reads in 265,080,000 bytes; its graph would take 353,440,000
        {8192, 8193, false},  // 32,768 bytes past the limit
    };
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        ASSERT_EQ(WriteBaselineJpeg("picture.jpg", c.width, c.height), 150u);
        const std::string log_before = Log();
        const int graphs = GetGraphCount();
        const std::int32_t blocks = TrackedLiveBlockCount();
        const int graph = ApiLoadImageAsGraph("picture.jpg", 1);
        const std::string written = Log().substr(log_before.size());
        if (!c.loads) {
            EXPECT_EQ(graph, -1);
            EXPECT_EQ(GetGraphCount(), graphs);
            EXPECT_EQ(TrackedLiveBlockCount(), blocks);
            EXPECT_EQ(written, GraphPastTheBlockLimitLog(c.width, c.height));
            continue;
        }
        ASSERT_GT(graph, 0) << written;
        EXPECT_EQ(written, "");
        int width = 0, height = 0;
        ASSERT_EQ(ReadGraphSize(graph, &width, &height), 0);
        EXPECT_EQ(width, static_cast<int>(c.width));
        EXPECT_EQ(height, static_cast<int>(c.height));
        // Every pixel of the small picture, every 64th row and column of the large one.
        const int step = width > 64 ? 64 : 1;
        for (int y = 0; y < height; y += step) {
            for (int x = 0; x < width; x += step) {
                ASSERT_EQ(graph_test::GraphPixel(graph, x, y), 0x808080u) << x << "," << y;
            }
        }
        EXPECT_EQ(graph_test::GraphPixel(graph, width - 1, height - 1), 0x808080u);
        EXPECT_EQ(DeleteGraphHandle(graph, 0), 0);
    }
}

}  // namespace
