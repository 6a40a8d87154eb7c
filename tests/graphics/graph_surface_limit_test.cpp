// A graph's surface is held to the limit of any pixel block (kGraphImageMaxBytes,
// 256 MiB): a picture whose graph would take more is refused from its header's size, before
// it is decoded, with the limit's line in the log and nothing left behind, whatever reader
// reads it; one whose graph fits loads, up to the limit itself. Most pictures are JPEG files
// of some hundred bytes that declare any size and hold no scan data, which the decoder fills
// with mid-grey; the others are built by the image fixtures.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/graphics/graph_test_support.h"
#include "tests/graphics/image_fixtures.h"
#include "tests/support/engine_testing/core_testing.h"
#include "tests/support/heap_in_use.h"

namespace {

// A palette PNG of one bit a pixel, every pixel index 0: each row of a 16,384-pixel picture
// is 2,049 bytes before compression, and the whole picture reads into one byte a pixel.
Bytes BlankPalettePng(int width, int height) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bit_depth = 1;
    spec.color_type = 3;
    spec.palette = {0x808080};
    spec.rows.assign(static_cast<std::size_t>(height), Bytes(static_cast<std::size_t>(width + 7) / 8, 0));
    return MakePng(spec);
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

class GraphSurfaceLimit : public graph_test::StartedEngineTest {};

// What a refused picture may take of the heap while it is looked at: its reader's header and
// buffers, far below the 256 MiB and more its picture or graph would take.
constexpr std::int64_t kMostHeapForARefusal = 16ll * 1024 * 1024;

TEST_F(GraphSurfaceLimit, APictureWhoseGraphWouldPassTheLimitIsRefusedFromItsHeaderAndOneWithinItLoads) {
    ASSERT_EQ(GetScreenBitDepth(), 32);
    struct Case {
        const char* what;
        Bytes file;
        unsigned width, height;
        bool loads;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        if (std::string(c.what).find("JPEG") != std::string::npos) {
            EXPECT_LT(c.file.size(), 200u);
        }
        WriteImageFile("picture", c.file);
        const std::string log_before = Log();
        const int graphs = GetGraphCount();
        const std::int32_t blocks = TrackedLiveBlockCount();
        ResetHeapPeak();
        const int graph = ApiLoadImageAsGraph("picture", 1);
        const std::int64_t peak = HeapPeakSinceReset();
        const std::string written = Log().substr(log_before.size());
        if (!c.loads) {
            EXPECT_EQ(graph, -1);
            EXPECT_EQ(GetGraphCount(), graphs);
            EXPECT_EQ(TrackedLiveBlockCount(), blocks);
            EXPECT_EQ(written, GraphPastTheBlockLimitLog(c.width, c.height));
            EXPECT_LT(peak, kMostHeapForARefusal);
            continue;
        }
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

}  // namespace
