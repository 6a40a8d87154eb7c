// The same public draws on the software renderer and on the 3-D renderer (SDL's off-screen
// driver, Mesa's GL counted as the hardware device), each read from the frame the flip
// shows: the key colour of palette and grey pictures drawn whole and cut at the screen's
// edge, box outlines one pixel wide or high, of no width and with their corners reversed,
// a graph loaded from a file chosen as draw target, and text drawn into a graph held in a
// software image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/tracked_alloc.h"
#include "engine/d3d/d3d.h"
#include "engine/d3d/d3d_state.h"
#include "engine/graphics/draw/draw_settings.h"
#include "engine/graphics/graphs/graph_handles.h"
#include "engine/graphics/screen/screen_state.h"
#include "engine/include/vomur.h"
#include "engine/pixels/blend_modes.h"
#include "platform/testing/gl_testing.h"
#include "tests/d3d/d3d_test_support.h"
#include "tests/graphics/screen_reference.h"
#include "tests/support/engine_session.h"
#include "tests/support/engine_testing/d3d_testing.h"

namespace both_renderers_draw_rows {

using screen_reference::Canvas;

enum class Renderer { kSoftware, kThreeD };

std::string RendererName(const ::testing::TestParamInfo<Renderer>& info) {
    return info.param == Renderer::kSoftware ? "Software" : "ThreeD";
}

constexpr char kRefusedTargetLine[] = "T:３Ｄ描画では描画先にできないグラフィックです\r\n";

void WriteFile(const std::string& name, const Bytes& bytes) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

class DrawsOnBothRenderers : public ::testing::TestWithParam<Renderer> {
protected:
    void SetUp() override {
        three_d_ = GetParam() == Renderer::kThreeD;
        // Without a hardware device the engine draws with its software renderer.
        if (!three_d_) cpu_gl_.emplace(false);
        if (three_d_) SetDirect3DRendererEnabled(1);
        ASSERT_EQ(ApiInitializeLibrary(), 0);
        started_ = true;
        if (three_d_ && !IsDirect3DUp()) return NoGlContext(d3d_test::kNoGlMessage);
        ASSERT_EQ(GetScreenState()->software_render, three_d_ ? 0 : 1);
        ASSERT_EQ(GetScreenBitDepth(), 32);
        ASSERT_EQ(ApiChooseDrawTarget(kDrawTargetBack), 0);
        white_ = ApiMakeColorValue(255, 255, 255);
        blue_ = ApiMakeColorValue(0, 0, 255);
    }
    void TearDown() override {
        if (started_) EXPECT_EQ(ApiTerminateLibrary(), 0);
        SetDirect3DRendererEnabled(0);
        EXPECT_EQ(TrackedLiveBlockCount(), 0);
    }
    void FillScreen(std::uint32_t colour) { ASSERT_EQ(ApiDrawRectangle(0, 0, 640, 480, colour, 1), 0); }
    // The frame the next flip shows, 640 x 480, as 0x00RRGGBB.
    std::vector<std::uint32_t> Shown() {
        capture_.Take();
        EXPECT_EQ(ApiFlipScreen(), 0);
        const auto frames = capture_.Take();
        if (frames.size() != 1 || frames[0].width != 640 || frames[0].height != 480) {
            ADD_FAILURE() << "no 640 x 480 frame shown";
            return std::vector<std::uint32_t>(640 * 480, 0xDEADBEEF);
        }
        std::vector<std::uint32_t> pixels(frames[0].pixels.begin(), frames[0].pixels.end());
        for (auto& p : pixels) p &= 0xFFFFFF;
        return pixels;
    }
    static std::uint32_t At(const std::vector<std::uint32_t>& frame, int x, int y) {
        return frame[static_cast<std::size_t>(y) * 640 + x];
    }
    // The times the log holds a line.
    static int LogCount(const std::string& line) {
        const std::string log = engine_test::MaskedLog("Log.txt");
        int n = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    }

    std::optional<CountSoftwareGlAsHardware> cpu_gl_;
    engine_test::EngineSession session_;
    PresentCapture capture_;
    bool three_d_ = false;
    bool started_ = false;
    std::uint32_t white_ = 0;
    std::uint32_t blue_ = 0;
};

// A 5 x 1 picture of white, black, white, black, white drawn with transparency over blue
// shows blue where it is black, whole or cut at the screen's left edge, in a texture or in
// a graph that is never one. The picture's key index differs from row to row.
TEST_P(DrawsOnBothRenderers, TheKeyColourOfPaletteAndGreyPicturesIsSkippedWholeAndCut) {
    struct Row {
        const char* name;
        int color_type;
        std::vector<std::uint32_t> palette;
        Bytes pixels;
    };
    const Row rows[] = {
        {"palette, black at index 1", 3, {0xFFFFFF, 0x000000}, {0, 1, 0, 1, 0}},
        {"palette, black at index 0", 3, {0x000000, 0xFFFFFF}, {1, 0, 1, 0, 1}},
        {"palette of 4 bits", 3, {0x00FF00, 0xFFFFFF, 0x000000}, {1, 2, 1, 2, 1}},
        {"grey", 0, {}, {255, 0, 255, 0, 255}},
    };
    const std::uint32_t shown[5] = {0xFFFFFF, 0x0000FF, 0xFFFFFF, 0x0000FF, 0xFFFFFF};
    for (const Row& row : rows) {
        PngSpec spec;
        spec.width = 5;
        spec.height = 1;
        spec.color_type = row.color_type;
        spec.palette = row.palette;
        if (row.palette.size() > 2) {
            // Four bits an index, two indices a byte, the last in the high half alone.
            spec.bit_depth = 4;
            spec.rows = {Bytes{static_cast<unsigned char>(row.pixels[0] << 4 | row.pixels[1]),
                               static_cast<unsigned char>(row.pixels[2] << 4 | row.pixels[3]),
                               static_cast<unsigned char>(row.pixels[4] << 4)}};
        } else {
            spec.rows = {row.pixels};
        }
        WriteFile("keyed.png", MakePng(spec));
        for (int no_texture = 0; no_texture < 2; ++no_texture) {
            SCOPED_TRACE(std::string(row.name) + (no_texture ? ", no texture" : ", texture"));
            const int graph = ApiLoadImageAsGraph("keyed.png", no_texture);
            ASSERT_GT(graph, 0);
            FillScreen(blue_);
            ASSERT_EQ(ApiDrawGraphAtPoint(0, 0, graph, 1), 0);    // whole
            ASSERT_EQ(ApiDrawGraphAtPoint(-1, 2, graph, 1), 0);   // cut at the left edge
            ASSERT_EQ(ApiDrawGraphAtPoint(20, 4, graph, 0), 0);   // opaque: black drawn
            const std::vector<std::uint32_t> frame = Shown();
            for (int x = 0; x < 5; ++x) {
                EXPECT_EQ(At(frame, x, 0), shown[x]) << "whole, x " << x;
                if (x < 4) EXPECT_EQ(At(frame, x, 2), shown[x + 1]) << "cut, x " << x;
                EXPECT_EQ(At(frame, 20 + x, 4), shown[x] == 0xFFFFFF ? 0xFFFFFFu : 0u) << "opaque, x " << x;
            }
            EXPECT_EQ(At(frame, 4, 2), 0x0000FFu);
            EXPECT_EQ(At(frame, 5, 0), 0x0000FFu);
        }
    }
}

// An outline covers x1 to x2 - 1 and y1 to y2 - 1 of the box with its corners in order,
// each pixel once: a box one pixel wide or high is that one column or row, a box of no
// width or height has no outline.
TEST_P(DrawsOnBothRenderers, OutlinesOfOnePixelAndOfReversedCorners) {
    struct Row {
        int x1, y1, x2, y2;
    };
    const Row rows[] = {
        {5, 5, 6, 6},        // 1 x 1
        {20, 5, 21, 11},     // 1 x 6
        {30, 5, 37, 6},      // 7 x 1
        {50, 5, 52, 9},      // 2 x 4
        {100, 50, 10, 10},   // corners reversed
        {200, 30, 160, 20},  // reversed across only
        {300, 30, 310, 20},  // reversed down only
        {340, 6, 339, 5},    // 1 x 1 reversed
        {400, 5, 400, 9},    // no width
        {410, 5, 415, 5},    // no height
        {420, 9, 420, 5},    // no width, reversed
    };
    ASSERT_EQ(ApiClearDrawTarget(), 0);
    Canvas want;
    for (const Row& r : rows) {
        ASSERT_EQ(ApiDrawRectangle(r.x1, r.y1, r.x2, r.y2, white_, 0), 0);
        const int left = std::min(r.x1, r.x2), right = std::max(r.x1, r.x2);
        const int top = std::min(r.y1, r.y2), bottom = std::max(r.y1, r.y2);
        if (left < right && top < bottom) want.Outline(left, top, right - 1, bottom - 1, 0xFFFFFF);
    }
    const std::vector<std::uint32_t> frame = Shown();
    int misses = 0;
    for (int y = 0; y < 480 && misses < 8; ++y) {
        for (int x = 0; x < 640 && misses < 8; ++x) {
            if (At(frame, x, y) != want.at(x, y)) {
                ADD_FAILURE() << "pixel " << x << "," << y << " want " << std::hex << want.at(x, y) << " got "
                              << At(frame, x, y);
                ++misses;
            }
        }
    }

    // Blended, each pixel is blended once: along a line one pixel wide or high every
    // pixel is the 1 x 1 outline's.
    ASSERT_EQ(ApiClearDrawTarget(), 0);
    ASSERT_EQ(SetBlendModeAndValue(kBlendAlpha, 128), 0);
    ASSERT_EQ(ApiDrawRectangle(5, 5, 6, 6, white_, 0), 0);
    ASSERT_EQ(ApiDrawRectangle(20, 5, 21, 11, white_, 0), 0);
    ASSERT_EQ(ApiDrawRectangle(37, 5, 30, 6, white_, 0), 0);
    ASSERT_EQ(SetBlendModeAndValue(kBlendNone, 255), 0);
    const std::vector<std::uint32_t> blended = Shown();
    const std::uint32_t once = At(blended, 5, 5);
    EXPECT_NE(once, 0u);
    EXPECT_NE(once, 0xFFFFFFu);
    for (int y = 5; y < 11; ++y) EXPECT_EQ(At(blended, 20, y), once) << "column, y " << y;
    for (int x = 30; x < 37; ++x) EXPECT_EQ(At(blended, x, 5), once) << "row, x " << x;
    EXPECT_EQ(At(blended, 20, 11), 0u);
    EXPECT_EQ(At(blended, 37, 5), 0u);
}

// A graph loaded from a file is drawn into in software. With the 3-D renderer it is a
// texture no path draws into: choosing it answers -1 with one line in the log, whether it
// is one texture or several, and the draws that follow land on the target kept.
TEST_P(DrawsOnBothRenderers, ALoadedGraphAsDrawTarget) {
    const screen_reference::Picture picture = screen_reference::MakeTestPicture(40, 40, false);
    screen_reference::WritePng("plain.png", picture, false);
    for (const bool several : {false, true}) {
        SCOPED_TRACE(several ? "several textures" : "one texture");
        // A graph wider or higher than the largest texture is kept in several.
        if (three_d_) D3DState().max_texture_size = several ? 32 : 2048;
        const int graph = ApiLoadImageAsGraph("plain.png", 0);
        ASSERT_GT(graph, 0);
        if (three_d_) ASSERT_EQ(GetGraphRecord(graph)->piece_count > 1, several);
        ASSERT_EQ(ApiClearDrawTarget(), 0);
        const int lines_before = LogCount(kRefusedTargetLine);
        ASSERT_EQ(ApiChooseDrawTarget(graph), three_d_ ? -1 : 0);
        EXPECT_EQ(LogCount(kRefusedTargetLine), lines_before + (three_d_ ? 1 : 0));
        EXPECT_EQ(GetDrawSettings()->draw_target, three_d_ ? kDrawTargetBack : graph);
        ASSERT_EQ(ApiDrawRectangle(0, 0, 4, 4, white_, 1), 0);
        ASSERT_EQ(ApiChooseDrawTarget(kDrawTargetBack), 0);
        ASSERT_EQ(ApiDrawGraphAtPoint(100, 100, graph, 0), 0);
        const std::vector<std::uint32_t> frame = Shown();
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool boxed = x < 4 && y < 4;
                EXPECT_EQ(At(frame, x, y), boxed && three_d_ ? 0xFFFFFFu : 0u) << "screen " << x << "," << y;
                EXPECT_EQ(At(frame, 100 + x, 100 + y), boxed && !three_d_ ? 0xFFFFFFu : picture.Colour(x, y))
                    << "graph " << x << "," << y;
            }
        }
    }
}

// Text drawn into a graph held in a software image (loaded without a texture, with alpha
// or larger than the screen) shows as the same text drawn on the screen.
TEST_P(DrawsOnBothRenderers, TextIntoAGraphHeldInSoftware) {
    struct Row {
        const char* name;
        int width;
        bool alpha;
    };
    const Row rows[] = {{"alpha", 48, true}, {"wider than the screen", 700, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        screen_reference::Picture blue{row.width, 20, std::vector<std::uint32_t>(row.width * 20u, 0xFF0000FFu)};
        screen_reference::WritePng("blue.png", blue, row.alpha);
        const int graph = ApiLoadImageAsGraph("blue.png", 1);
        ASSERT_GT(graph, 0);
        ASSERT_EQ(ApiChooseDrawTarget(graph), 0);
        EXPECT_EQ(ApiDrawStringWithDefaultFont(2, 2, "Ab", white_, 0), 0);
        ASSERT_EQ(ApiChooseDrawTarget(kDrawTargetBack), 0);
        ASSERT_EQ(ApiClearDrawTarget(), 0);
        ASSERT_EQ(ApiDrawGraphAtPoint(0, 100, graph, 0), 0);
        ASSERT_EQ(ApiDrawRectangle(0, 200, 48, 220, blue_, 1), 0);
        ASSERT_EQ(ApiDrawStringWithDefaultFont(2, 202, "Ab", white_, 0), 0);
        const std::vector<std::uint32_t> frame = Shown();
        int white = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 48; ++x) {
                EXPECT_EQ(At(frame, x, 100 + y), At(frame, x, 200 + y)) << x << "," << y;
                if (At(frame, x, 100 + y) == 0xFFFFFF) ++white;
            }
        }
        EXPECT_GT(white, 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, DrawsOnBothRenderers, ::testing::Values(Renderer::kSoftware, Renderer::kThreeD),
                         RendererName);

}  // namespace both_renderers_draw_rows
