// A graph kept in a DirectDraw off-screen surface (the renderer up, texture graphs off) is
// held to the limit of any pixel block as a software graph is, its pixels counted at the
// screen's 4 bytes: a picture whose graph would take more is refused when it is loaded,
// with the log's lines and nothing left behind, and a small one loads into a surface. The
// pictures are the 150-byte baseline JPEG files of the graphics tests.
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/graphs/graph_handles.h"
#include "engine/graphics/graphs/surface_2d.h"
#include "engine/graphics/graphs/surface_data.h"
#include "tests/d3d/directdraw_graphs.h"
#include "tests/graphics/image_fixtures.h"
#include "tests/support/engine_session.h"
#include "tests/support/engine_testing/core_testing.h"
#include "tests/support/engine_testing/d3d_testing.h"

using engine_test::EngineSession;
using engine_test::MaskedLog;

namespace {

bool InDirectDrawSurface(int graph) {
    const GraphRecord* record = GetGraphRecord(graph);
    const Surface2D* piece = record != nullptr ? GetSurface2DRecord(record->pieces[0]) : nullptr;
    const SurfaceData* data = piece != nullptr ? GetSurfaceData(piece->surface_data) : nullptr;
    return data != nullptr && !data->software && data->surface != nullptr;
}

class DirectDrawSurfaceLimit : public ::testing::Test {
protected:
    void SetUp() override { up_ = d3d_test::StartWithDirectDrawGraphs(); }
    void TearDown() override {
        if (up_) {
            EXPECT_EQ(ApiTerminateLibrary(), 0);
        }
        EXPECT_EQ(TrackedLiveBlockCount(), 0);
        SetDirect3DRendererEnabled(0);
    }
    std::string Log() { return MaskedLog(session_.dir().path() / "Log.txt"); }
    EngineSession session_;
    bool up_ = false;
};

TEST_F(DirectDrawSurfaceLimit, APictureWhoseSurfaceWouldPassTheLimitIsRefused) {
    if (!up_) return;
    ASSERT_EQ(GetScreenBitDepth(), 32);
    struct Case {
        unsigned width, height;
        bool loads;
    };
    const Case cases[] = {
        {64, 40, true},
        {8192, 8192, true},   // the limit's 268,435,456 bytes of pixels
        {8192, 8193, false},  // 32,768 bytes past the limit
        {8321, 8065, false},  // 67,108,865 pixels: 4 bytes past the limit
        {9400, 9400, false},  // 353,440,000 bytes of pixels at 32 bits
    };
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        WriteBaselineJpeg("picture.jpg", c.width, c.height);
        const std::string log_before = Log();
        const int graphs = GetGraphCount();
        const std::int32_t blocks = TrackedLiveBlockCount();
        const int graph = ApiLoadImageAsGraph("picture.jpg", 1);
        const std::string written = Log().substr(log_before.size());
        if (c.loads) {
            ASSERT_GT(graph, 0) << written;
            EXPECT_TRUE(InDirectDrawSurface(graph));
            EXPECT_EQ(written, "");
            EXPECT_EQ(DeleteGraphHandle(graph, 0), 0);
            continue;
        }
        EXPECT_EQ(graph, -1);
        EXPECT_EQ(GetGraphCount(), graphs);
        EXPECT_EQ(TrackedLiveBlockCount(), blocks);
        EXPECT_EQ(written, GraphPastTheBlockLimitLog(c.width, c.height));
    }
}

}  // namespace
