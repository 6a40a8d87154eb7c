// A picture whose graph could not be made is refused from its header's size, before it is
// decoded, with one line in the log that says why and nothing left behind, whatever reader
// reads it: a graph's surface is held to the limit of any pixel block (kGraphImageMaxBytes,
// 256 MiB), counted with the alpha picture beside it; a side to 65,535; a picture and its
// alpha picture to one size; with the 3-D renderer, a texture graph to the pieces a graph
// holds and a DirectDraw surface to the display's side too. So is a graph's file read again
// when the graphs are restored. One whose graph fits loads, up to the limits themselves. Most
// pictures are JPEG files of some hundred bytes that declare any size and hold no scan data,
// which the decoder fills with mid-grey; the others are built by the image fixtures.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/d3d/d3d.h"
#include "engine/graphics/graphs/graph_restore.h"
#include "platform/testing/gl_testing.h"
#include "tests/graphics/graph_test_support.h"
#include "tests/graphics/image_fixtures.h"
#include "tests/support/engine_testing/core_testing.h"
#include "tests/support/engine_testing/d3d_testing.h"
#include "tests/support/environment_kept.h"
#include "tests/support/heap_in_use.h"
#include "tests/support/no_gl_context.h"

using engine_test::EngineSession;
using engine_test::MaskedLog;

namespace {

// A PNG of this bit depth and libpng colour type every row of which is `row`.
Bytes PngOfOneRow(int width, int height, int bit_depth, int color_type, const Bytes& row,
                  const std::vector<std::uint32_t>& palette = {}) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bit_depth = bit_depth;
    spec.color_type = color_type;
    spec.palette = palette;
    spec.rows = {row};
    return MakePng(spec);
}

// A palette PNG of one bit a pixel, every pixel index 0: each row of a 16,384-pixel picture
// is 2,049 bytes before compression, and the whole picture reads into one byte a pixel.
Bytes BlankPalettePng(int width, int height) {
    return PngOfOneRow(width, height, 1, 3, Bytes(static_cast<std::size_t>(width + 7) / 8, 0), {0x808080});
}

// A DXT1 or DXT5 DDS file with `blocks` zero blocks after its header.
Bytes DxtDds(std::uint32_t width, std::uint32_t height, char digit, std::size_t blocks) {
    DdsSpec spec;
    spec.width = width;
    spec.height = height;
    spec.pf_flags = 0x4;
    const char code[5] = {'D', 'X', 'T', digit, '\0'};
    spec.four_cc = FourCcCode(code);
    spec.data.assign(blocks * (digit == '1' ? 8 : 16), 0);
    return MakeDds(spec);
}

// A colour PNG of one mid-grey pixel.
Bytes OnePixelPng() { return PngOfOneRow(1, 1, 8, 2, {0x80, 0x80, 0x80}); }

// A grey PNG of one bit a pixel, every pixel 0.
Bytes BlankGreyPng(int width, int height) {
    return PngOfOneRow(width, height, 1, 0, Bytes(static_cast<std::size_t>(width + 7) / 8, 0));
}

// An RGBA PNG of eight bits a channel, every pixel mid-grey and opaque.
Bytes GreyRgbaPng(int width, int height) {
    Bytes row;
    for (int x = 0; x < width; ++x) row.insert(row.end(), {0x80, 0x80, 0x80, 0xFF});
    return PngOfOneRow(width, height, 8, 6, row);
}

// The run-length BMP of the end-of-picture code alone (60 bytes).
Bytes RunLengthBmpOfSize(int width, int height) {
    return MakeBmp({.width = width, .height = height, .bit_count = 8, .compression = 1, .colors_used = 1,
                    .table = {0x808080}, .pixels = {0, 1}});
}

// The log's lines (as MaskedLog gives them) of the refusals that are not the block limit's.
std::string SideLog(unsigned width, unsigned height) {
    return "T:" + std::to_string(width) + "x" + std::to_string(height) +
           "のグラフィックの辺は上限の65535ピクセルを超えます\r\n";
}
std::string SurfaceSideLog(unsigned width, unsigned height) {
    return "T:" + std::to_string(width) + "x" + std::to_string(height) +
           "のグラフィックの辺はサーフェスの辺の上限16384ピクセルを超えます\r\n";
}
std::string PairSizeLog(unsigned width, unsigned height, unsigned alpha_width, unsigned alpha_height) {
    return "T:アルファ画像の大きさ" + std::to_string(alpha_width) + "x" + std::to_string(alpha_height) +
           "が画像の大きさ" + std::to_string(width) + "x" + std::to_string(height) + "と異なります\r\n";
}
const std::string kTooManyPiecesLog = "T:エラー：画像の分割数が最大数の 64 を超えました\r\n";

// What a refused picture may take of the heap while it is looked at: its reader's header and
// buffers, far below the 256 MiB and more its picture or graph would take.
constexpr std::int64_t kMostHeapForARefusal = 16ll * 1024 * 1024;

// A picture written as "picture", with its alpha picture as "picture_a" (none when empty).
void WritePicturePair(const Bytes& picture, const Bytes& alpha) {
    WriteImageFile("picture", picture);
    std::filesystem::remove("picture_a");
    if (!alpha.empty()) WriteImageFile("picture_a", alpha);
}

class GraphLimitSession : public ::testing::Test {
protected:
    std::string Log() { return MaskedLog(session_.dir().path() / "Log.txt"); }
    // Runs `load`, which must give -1 with `line` alone in the log, leave no graph and no
    // block behind, and hold the heap's peak far below the picture's size.
    void ExpectRefused(const std::function<int()>& load, const std::string& line) {
        const std::string log_before = Log();
        const int graphs = GetGraphCount();
        const std::int32_t blocks = TrackedLiveBlockCount();
        ResetHeapPeak();
        const int graph = load();
        const std::int64_t peak = HeapPeakSinceReset();
        EXPECT_EQ(graph, -1);
        EXPECT_EQ(GetGraphCount(), graphs);
        EXPECT_EQ(TrackedLiveBlockCount(), blocks);
        EXPECT_EQ(Log().substr(log_before.size()), line);
        EXPECT_LT(peak, kMostHeapForARefusal);
    }
    EngineSession session_;
};

class GraphSurfaceLimit : public GraphLimitSession {
protected:
    void SetUp() override { ASSERT_EQ(ApiInitializeLibrary(), 0); }
    void TearDown() override {
        ASSERT_EQ(ApiTerminateLibrary(), 0);
        EXPECT_EQ(TrackedLiveBlockCount(), 0);
    }
};

TEST_F(GraphSurfaceLimit, APictureWhoseGraphWouldPassTheLimitIsRefusedFromItsHeaderAndOneWithinItLoads) {
    ASSERT_EQ(GetScreenBitDepth(), 32);
    struct Case {
        const char* what;
        Bytes file;
        unsigned width, height;
        bool loads;
        Bytes alpha = {};  // the alpha picture beside the file, if any
        std::string line = {};  // the refusal's line when not the block limit's
    };
    const Case cases[] = {
        {"colour JPEG", FlatJpegOfSize(64, 40, 3, false), 64, 40, true},
        {"progressive colour JPEG", FlatJpegOfSize(64, 40, 3, true), 64, 40, true},
        // Its graph takes the limit's 268,435,456 bytes.
        {"colour JPEG", FlatJpegOfSize(8192, 8192, 3, false), 8192, 8192, true},
        // Reads in 265,080,000 bytes; its graph would take 353,440,000.
        {"colour JPEG", FlatJpegOfSize(9400, 9400, 3, false), 9400, 9400, false},
        // 32,768 bytes past the limit.
        {"colour JPEG", FlatJpegOfSize(8192, 8193, 3, false), 8192, 8193, false},
        // Rows of 32,772 bytes padded to 32,784: 98,288 bytes past the limit, where rows
        // counted one pixel narrower would fit it.
        {"colour JPEG", FlatJpegOfSize(8193, 8191, 3, false), 8193, 8191, false},
        // Grey reads into 256 MiB, a palette graph, whose run table of 16,389 bytes a row
        // passes the limit. The progressive decoder's coefficients alone would take 512 MiB.
        {"grey JPEG", FlatJpegOfSize(16384, 16384, 1, false), 16384, 16384, false},
        {"progressive grey JPEG", FlatJpegOfSize(16384, 16384, 1, true), 16384, 16384, false},
        // Its coefficients would take 486,000,000 bytes, its graph 324,000,000.
        {"progressive colour JPEG", FlatJpegOfSize(9000, 9000, 3, true), 9000, 9000, false},
        {"palette PNG", BlankPalettePng(16384, 16384), 16384, 16384, false},
        // Run-length data of the end-of-picture code alone.
        {"run-length BMP",
         MakeBmp({.width = 16384, .height = 16384, .bit_count = 8, .compression = 1, .colors_used = 1,
                  .table = {0x808080}, .pixels = {0, 1}}),
         16384, 16384, false},
        // Past the readers' own limits too, and stating sizes they hold no data for: refused
        // for the graph, not tried as a movie.
        {"32-bit BMP", MakeBmp({.width = 9400, .height = 9400, .bit_count = 32}), 9400, 9400, false},
        {"BGRA", MakeBgra(0x08080808u, 9400, 9400, {}), 9400, 9400, false},
        {"DXT5 DDS", DxtDds(16384, 16384, '5', 0), 16384, 16384, false},
        // Decodes into 268,435,452 bytes; its graph's rows are padded to 32,784 bytes.
        {"DXT1 DDS", DxtDds(8193, 8191, '1', 2049u * 2048u), 8193, 8191, false},
        // A graph's side is at most 65,535; only the PNG reader reads a longer one. The
        // second reads into 262,144,000 bytes.
        {"grey PNG", BlankGreyPng(65536, 1), 65536, 1, false, {}, SideLog(65536, 1)},
        {"grey PNG", BlankGreyPng(65536, 4000), 65536, 4000, false, {}, SideLog(65536, 4000)},
        // An alpha picture beside the file: of the file's size it loads with it; of another
        // size neither is decoded.
        {"colour JPEG and grey alpha JPEG", FlatJpegOfSize(64, 40, 3, false), 64, 40, true,
         FlatJpegOfSize(64, 40, 1, false)},
        {"colour PNG and progressive grey alpha JPEG", OnePixelPng(), 1, 1, false, FlatJpegOfSize(16384, 16384, 1, true),
         PairSizeLog(1, 1, 16384, 16384)},
        // Alone a palette graph of 144,000,000 bytes; with its alpha picture a graph of
        // 576,000,000.
        {"grey JPEG and grey alpha JPEG", FlatJpegOfSize(12000, 12000, 1, false), 12000, 12000, false,
         FlatJpegOfSize(12000, 12000, 1, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        if (std::string(c.what).find("JPEG") != std::string::npos) {
            EXPECT_LT(c.file.size(), 200u);
        }
        WritePicturePair(c.file, c.alpha);
        if (!c.loads) {
            ExpectRefused([] { return ApiLoadImageAsGraph("picture", 1); },
                          c.line.empty() ? GraphPastTheBlockLimitLog(c.width, c.height) : c.line);
            continue;
        }
        const std::string log_before = Log();
        const int graph = ApiLoadImageAsGraph("picture", 1);
        const std::string written = Log().substr(log_before.size());
        ASSERT_GT(graph, 0) << written;
        EXPECT_EQ(written, "");
        int width = 0, height = 0;
        ASSERT_EQ(ReadGraphSize(graph, &width, &height), 0);
        EXPECT_EQ(width, static_cast<int>(c.width));
        EXPECT_EQ(height, static_cast<int>(c.height));
        // Every pixel of a small picture, every 64th row and column of a large one.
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

TEST_F(GraphSurfaceLimit, ASheetWhoseWholeGraphWouldPassTheLimitIsRefusedWithTheLimitsLine) {
    // Four pieces of 4,700 x 4,700 would each fit; the sheet's graph, 353,440,000 bytes,
    // does not.
    WriteImageFile("sheet", FlatJpegOfSize(9400, 9400, 3, false));
    const std::string log_before = Log();
    const int graphs = GetGraphCount();
    const std::int32_t blocks = TrackedLiveBlockCount();
    std::vector<int> handles(4, 0);
    EXPECT_EQ(ApiLoadImageAsDivGraphs("sheet", 4, 2, 2, 4700, 4700, handles.data(), 1), -1);
    EXPECT_EQ(Log().substr(log_before.size()), GraphPastTheBlockLimitLog(9400, 9400));
    EXPECT_EQ(GetGraphCount(), graphs);
    EXPECT_EQ(TrackedLiveBlockCount(), blocks);
    EXPECT_EQ(handles, std::vector<int>(4, 0));
}

TEST_F(GraphSurfaceLimit, AGraphsFileReplacedByAPictureWhoseGraphCouldNotBeMadeIsRefusedOnRestore) {
    WritePicturePair(FlatJpegOfSize(64, 40, 3, false), {});
    const int graph = ApiLoadImageAsGraph("picture", 1);
    ASSERT_GT(graph, 0);
    WritePicturePair(FlatJpegOfSize(16384, 16384, 1, true), {});
    ExpectRefused(
        [] {
            MarkGraphsForReload();
            return -1;
        },
        "T:グラフィックを復帰します\r\n" + GraphPastTheBlockLimitLog(16384, 16384));
    // The graph stays as it was.
    EXPECT_EQ(graph_test::GraphPixel(graph, 63, 39), 0x808080u);
    EXPECT_EQ(DeleteGraphHandle(graph, 0), 0);
}

// The engine with the 3-D renderer in use, as the renderer's tests start it: GL on the
// off-screen driver (the dummy driver carries none), Mesa's GL on the CPU counted as the
// hardware device. New graphs are texture graphs unless a load asks for none; those are
// DirectDraw surfaces.
class GraphLimitWithThreeD : public GraphLimitSession {
protected:
    void SetUp() override {
        SetDirect3DRendererEnabled(1);
        ASSERT_EQ(ApiInitializeLibrary(), 0);
        started_ = true;
        if (!IsDirect3DUp()) return NoGlContext("no OpenGL 3.3 core context can be made here");
    }
    void TearDown() override {
        if (started_) {
            EXPECT_EQ(ApiTerminateLibrary(), 0);
        }
        EXPECT_EQ(TrackedLiveBlockCount(), 0);
        SetDirect3DRendererEnabled(0);
    }
    EnvironmentKept driver_{"SDL_VIDEODRIVER", "offscreen"};
    CountSoftwareGlAsHardware hardware_;
    bool started_ = false;
};

TEST_F(GraphLimitWithThreeD, APictureWhoseGraphCouldNotBeMadeOnThePathInUseIsRefusedFromItsHeader) {
    ASSERT_EQ(GetScreenBitDepth(), 32);
    struct Case {
        const char* what;
        Bytes file;
        int no_texture;
        unsigned width, height;
        std::string line;  // empty: it loads
        Bytes alpha = {};
    };
    const Case cases[] = {
        {"colour JPEG", FlatJpegOfSize(64, 40, 3, false), 0, 64, 40, ""},
        {"colour JPEG", FlatJpegOfSize(64, 40, 3, false), 1, 64, 40, ""},
        {"colour JPEG and grey alpha JPEG", FlatJpegOfSize(64, 40, 3, false), 0, 64, 40, "",
         FlatJpegOfSize(64, 40, 1, false)},
        // Eight pieces of 1,024 x 1,024 a side (on a 640-pixel screen) hold a texture graph
        // of 8,192 x 8,192, the 64 pieces a graph holds; nine a side do not.
        {"grey JPEG", FlatJpegOfSize(8192, 8192, 1, false), 0, 8192, 8192, ""},
        {"grey JPEG", FlatJpegOfSize(8193, 8193, 1, false), 0, 8193, 8193, kTooManyPiecesLog},
        {"progressive grey JPEG", FlatJpegOfSize(16384, 16384, 1, true), 0, 16384, 16384, kTooManyPiecesLog},
        {"run-length BMP", RunLengthBmpOfSize(16384, 16384), 0, 16384, 16384, kTooManyPiecesLog},
        // A DirectDraw surface's side is at most the display's 16,384; the first would take
        // 268,435,440 bytes, within the limit of a block.
        {"progressive colour JPEG", FlatJpegOfSize(16388, 4095, 3, true), 1, 16388, 4095, SurfaceSideLog(16388, 4095)},
        {"colour JPEG", FlatJpegOfSize(16384, 4, 3, false), 1, 16384, 4, ""},
        {"colour JPEG", FlatJpegOfSize(16385, 4, 3, false), 1, 16385, 4, SurfaceSideLog(16385, 4)},
        // Its alpha keeps its graph in system memory, whose rows are padded: 98,288 bytes
        // past the limit, where a DirectDraw surface would fit it.
        {"RGBA PNG", GreyRgbaPng(8193, 8191), 1, 8193, 8191, GraphPastTheBlockLimitLog(8193, 8191)},
        {"grey PNG", BlankGreyPng(65536, 1), 0, 65536, 1, SideLog(65536, 1)},
        {"grey PNG", BlankGreyPng(65536, 4000), 1, 65536, 4000, SideLog(65536, 4000)},
        {"colour PNG and progressive grey alpha JPEG", OnePixelPng(), 0, 1, 1, PairSizeLog(1, 1, 16384, 16384),
         FlatJpegOfSize(16384, 16384, 1, true)},
        {"colour PNG and progressive grey alpha JPEG", OnePixelPng(), 1, 1, 1, PairSizeLog(1, 1, 16384, 16384),
         FlatJpegOfSize(16384, 16384, 1, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.no_texture ? " as a surface" : " as a texture graph"));
        WritePicturePair(c.file, c.alpha);
        const int no_texture = c.no_texture;
        if (!c.line.empty()) {
            ExpectRefused([no_texture] { return ApiLoadImageAsGraph("picture", no_texture); }, c.line);
            continue;
        }
        const std::string log_before = Log();
        const int graph = ApiLoadImageAsGraph("picture", no_texture);
        ASSERT_GT(graph, 0) << Log().substr(log_before.size());
        EXPECT_EQ(Log().substr(log_before.size()), "");
        const GraphRecord* record = GetGraphRecord(graph);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->creation.texture, no_texture ? 0 : 1);
        EXPECT_EQ(record->width, static_cast<int>(c.width));
        EXPECT_EQ(record->height, static_cast<int>(c.height));
        EXPECT_EQ(DeleteGraphHandle(graph, 0), 0);
    }
}

TEST_F(GraphLimitWithThreeD, ATextureGraphsFileReplacedByAPictureOfTooManyPiecesIsRefusedOnRestore) {
    WritePicturePair(FlatJpegOfSize(64, 40, 3, false), {});
    const int graph = ApiLoadImageAsGraph("picture", 0);
    ASSERT_GT(graph, 0);
    ASSERT_EQ(GetGraphRecord(graph)->creation.texture, 1);
    WritePicturePair(FlatJpegOfSize(16384, 16384, 1, true), {});
    ExpectRefused(
        [] {
            MarkGraphsForReload();
            return -1;
        },
        "T:グラフィックを復帰します\r\n" + kTooManyPiecesLog);
    EXPECT_EQ(DeleteGraphHandle(graph, 0), 0);
}

}  // namespace
