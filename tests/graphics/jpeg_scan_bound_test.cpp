// A JPEG file is read in at most 100 scans: one with more is refused as its 101st scan
// begins, with one line in the log, on every path a picture is read by (a graph, a sheet of
// graphs, a memory block, the "_a" picture beside a file, the restore of graphs from their
// files), and is not tried as a movie. Every scan is a pass over the whole picture however
// few bytes it has, so 2,000 empty scans under an 8,192 x 8,192 frame cost many times what
// an ordinary file of that size does; refused, about as much. Files that encoders write
// (libjpeg's own progressive scripts, and scripts up to the bound) load as before.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/graphs/graph_from_image.h"
#include "engine/graphics/graphs/graph_restore.h"
#include "engine/graphics/images/image_loader.h"
#include "tests/graphics/graph_test_support.h"
#include "tests/graphics/image_fixtures.h"
#include "tests/support/engine_testing/core_testing.h"
#include "tests/support/engine_testing/graphics_testing.h"

namespace {

// The refusal's line, as MaskedLog gives it.
const std::string kTooManyScansLog = "T:JPEG画像のスキャンの数が上限の100を超えるため読み込みません\r\n";

// The progressive FlatJpegOfSize(width, height, components) with its one scan (the DC
// coefficients' first scan, holding no data) sent `scans` times: each after the first is
// 8 bytes of scan header and 2 a component.
Bytes JpegOfRepeatedScans(unsigned width, unsigned height, int components, int scans) {
    Bytes file = FlatJpegOfSize(width, height, components, true);
    file.resize(file.size() - 2);  // the end-of-image marker
    const Bytes scan(file.end() - (8 + 2 * components), file.end());
    for (int i = 1; i < scans; ++i) file.insert(file.end(), scan.begin(), scan.end());
    file.insert(file.end(), {0xFF, 0xD9});
    return file;
}

// A grey or colour picture whose pixels change across it, as libjpeg's encoder writes it.
Bytes EncodedJpeg(int components, bool progressive, int scans = 0) {
    JpegSpec spec;
    spec.width = 40;
    spec.height = 24;
    spec.components = components;
    spec.progressive = progressive;
    spec.scans = scans;
    for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) {
            for (int c = 0; c < components; ++c) spec.pixels.push_back(static_cast<unsigned char>(x * 6 + y * 5 + c * 40));
        }
    }
    return MakeJpeg(spec);
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class JpegScanBound : public graph_test::StartedEngineTest {};

TEST_F(JpegScanBound, FilesOfUpTo100ScansLoadAndOneOfMoreIsRefusedWithOneLine) {
    struct Case {
        const char* what;
        Bytes file;
        Bytes same_pixels;  // a baseline file of the same picture
        bool loads;
    };
    const Case cases[] = {
        {"grey, libjpeg's progressive script (6 scans)", EncodedJpeg(1, true), EncodedJpeg(1, false), true},
        {"colour, libjpeg's progressive script (10 scans)", EncodedJpeg(3, true), EncodedJpeg(3, false), true},
        {"grey, a script of 100 scans", EncodedJpeg(1, true, 100), EncodedJpeg(1, false), true},
        {"grey, a script of 101 scans", EncodedJpeg(1, true, 101), {}, false},
        {"grey, one empty scan sent 100 times", JpegOfRepeatedScans(64, 40, 1, 100), FlatJpegOfSize(64, 40, 1, false), true},
        {"colour, one empty scan sent 100 times", JpegOfRepeatedScans(64, 40, 3, 100), FlatJpegOfSize(64, 40, 3, false), true},
        {"grey, one empty scan sent 101 times", JpegOfRepeatedScans(64, 40, 1, 101), {}, false},
        {"colour, one empty scan sent 2,000 times", JpegOfRepeatedScans(64, 40, 3, 2000), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteImageFile("picture", c.file);
        const std::string log_before = Log();
        const int graphs = GetGraphCount();
        const std::int32_t blocks = TrackedLiveBlockCount();
        const int graph = ApiLoadImageAsGraph("picture", 1);
        const std::string written = Log().substr(log_before.size());
        if (!c.loads) {
            EXPECT_EQ(graph, -1);
            EXPECT_EQ(written, kTooManyScansLog);
            EXPECT_EQ(GetGraphCount(), graphs);
            EXPECT_EQ(TrackedLiveBlockCount(), blocks);
            continue;
        }
        ASSERT_GT(graph, 0) << written;
        EXPECT_EQ(written, "");
        WriteImageFile("reference", c.same_pixels);
        const int reference = ApiLoadImageAsGraph("reference", 1);
        ASSERT_GT(reference, 0);
        int width = 0, height = 0, reference_width = 0, reference_height = 0;
        ASSERT_EQ(ReadGraphSize(graph, &width, &height), 0);
        ASSERT_EQ(ReadGraphSize(reference, &reference_width, &reference_height), 0);
        ASSERT_EQ(width, reference_width);
        ASSERT_EQ(height, reference_height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(graph_test::GraphPixel(graph, x, y), graph_test::GraphPixel(reference, x, y)) << x << "," << y;
            }
        }
        EXPECT_EQ(DeleteGraphHandle(graph, 0), 0);
        EXPECT_EQ(DeleteGraphHandle(reference, 0), 0);
    }
}

TEST_F(JpegScanBound, AFileOfMoreScansIsRefusedOnEveryPathAPictureIsReadBy) {
    const Bytes refused = JpegOfRepeatedScans(64, 40, 3, 101);
    const Bytes loads = JpegOfRepeatedScans(64, 40, 3, 100);
    const auto lines_of = [this](const std::string& before) { return Log().substr(before.size()); };
    {
        SCOPED_TRACE("a graph, and a sheet of graphs");
        WriteImageFile("sheet", refused);
        std::string before = Log();
        EXPECT_EQ(ApiLoadImageAsGraph("sheet", 1), -1);
        EXPECT_EQ(lines_of(before), kTooManyScansLog);
        before = Log();
        std::vector<int> handles(2, 0);
        EXPECT_EQ(ApiLoadImageAsDivGraphs("sheet", 2, 2, 1, 32, 40, handles.data(), 1), -1);
        EXPECT_EQ(lines_of(before), kTooManyScansLog);
        EXPECT_EQ(handles, std::vector<int>(2, 0));
    }
    {
        SCOPED_TRACE("a memory block");
        const std::string before = Log();
        GraphImage image{};
        EXPECT_EQ(LoadGraphImage(nullptr, refused.data(), static_cast<std::uint32_t>(refused.size()), 1, 0, 0, &image,
                                 nullptr, nullptr),
                  kPictureRefusedForSize);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(lines_of(before), kTooManyScansLog);
        ASSERT_EQ(LoadGraphImage(nullptr, loads.data(), static_cast<std::uint32_t>(loads.size()), 1, 0, 0, &image,
                                 nullptr, nullptr),
                  0);
        EXPECT_EQ(image.width, 64);
        FreeGraphImage(&image);
    }
    {
        // The main picture loads without the alpha its "_a" picture would give, as beside an
        // "_a" file that is no picture.
        SCOPED_TRACE("the _a picture beside a file");
        WriteImageFile("main.jpg", loads);
        WriteImageFile("main_a.jpg", refused);
        const std::string before = Log();
        GraphImage image{}, alpha{};
        EXPECT_EQ(LoadGraphImageWithAlpha("main.jpg", nullptr, 0, 0, nullptr, 0, 0, &image, &alpha, 0), 1);
        EXPECT_EQ(alpha.pixels, nullptr);
        EXPECT_EQ(lines_of(before), kTooManyScansLog);
        FreeGraphImage(&image);
    }
    {
        // A graph whose file was replaced on disk by one of more scans is not refilled: the
        // restore's own line, then the refusal's.
        SCOPED_TRACE("the restore of graphs from their files");
        WriteImageFile("restored", loads);
        const int graph = ApiLoadImageAsGraph("restored", 1);
        ASSERT_GT(graph, 0);
        ASSERT_EQ(FillGraphColor(graph, 0, 0, 255, 255), 0);
        WriteImageFile("restored", refused);
        const std::string before = Log();
        const int decodes = GetRestoreDecodeCount();
        ASSERT_EQ(MarkGraphsForReload(), 0);
        EXPECT_EQ(GetRestoreDecodeCount() - decodes, 1);
        EXPECT_EQ(lines_of(before), "T:グラフィックを復帰します\r\n" + kTooManyScansLog);
        EXPECT_EQ(GetGraphRecord(graph)->reload, 0);
        EXPECT_EQ(graph_test::GraphPixel(graph, 10, 10), 0x0000FFu);
        EXPECT_EQ(DeleteGraphHandle(graph, 0), 0);
    }
}

// The CPU time, measured here: the 2,000-scan file's load is refused in at most 3 times what
// the ordinary 6-scan file of its size takes to decode. Refused, it took about as long (0.8
// to 1.1 times); read whole, 7 to 8 times as long.
TEST_F(JpegScanBound, TwoThousandEmptyScansAreRefusedInAFewTimesTheCpuTimeOfAnOrdinaryFileOfTheirSize) {
    constexpr double kMostCpuRatio = 3.0;
    const Bytes ordinary = JpegOfRepeatedScans(8192, 8192, 1, 6);
    const Bytes flood = JpegOfRepeatedScans(8192, 8192, 1, 2000);
    EXPECT_GT(flood.size(), 20000u);
    WriteImageFile("flood", flood);

    GraphImage image{};
    double start = ProcessCpuSeconds();
    ASSERT_EQ(ReadImageBytes(nullptr, ordinary, &image), 0);
    const double ordinary_seconds = ProcessCpuSeconds() - start;
    EXPECT_EQ(image.width, 8192);
    EXPECT_EQ(image.height, 8192);
    FreeGraphImage(&image);

    const std::string before = Log();
    const int graphs = GetGraphCount();
    start = ProcessCpuSeconds();
    EXPECT_EQ(ApiLoadImageAsGraph("flood", 1), -1);
    const double flood_seconds = ProcessCpuSeconds() - start;
    EXPECT_EQ(Log().substr(before.size()), kTooManyScansLog);
    EXPECT_EQ(GetGraphCount(), graphs);
    EXPECT_LT(flood_seconds, kMostCpuRatio * ordinary_seconds)
        << "refused in " << flood_seconds << " s; the ordinary file decoded in " << ordinary_seconds << " s";
}

}  // namespace
