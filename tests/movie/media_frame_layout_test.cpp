// The memory a media stream's frame is written into, measured: for pictures of many widths
// (every remainder of 16, even and odd) and heights in 4:2:0, 4:2:2 and 4:4:4, a frame
// taken into a block of exactly the layout's bytes writes every pixel of every row, and
// nothing past the rows: not the block's tail, nor the canary laid after the block. The
// conversion's writes are FFmpeg's own, which the sanitizer does not see.
extern "C" {
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/media_stream.h"
#include "tests/movie/movie_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

struct LayoutFormat {
    const char* name;
    const char* container;
    const char* codec;
    int pixel_format;
};
void PrintTo(const LayoutFormat& format, std::ostream* out) { *out << format.name; }

const LayoutFormat kLayoutFormats[] = {
    {"Mjpeg420", "avi", "mjpeg", AV_PIX_FMT_YUV420P},
    {"Mjpeg422", "avi", "mjpeg", AV_PIX_FMT_YUV422P},
    {"Mjpeg444", "avi", "mjpeg", AV_PIX_FMT_YUV444P},
    {"Mpeg4", "avi", "mpeg4", AV_PIX_FMT_YUV420P},
};

// Widths from 16 to 34, every remainder of 16 and the next multiple, and a few wider ones
// the fault was seen at.
std::vector<int> LayoutWidths() {
    std::vector<int> widths;
    for (int w = 16; w <= 34; ++w) widths.push_back(w);
    for (const int w : {98, 130, 162, 170, 178, 250, 322}) widths.push_back(w);
    return widths;
}

constexpr std::size_t kTailCanaryBytes = 256;
std::uint8_t TailCanaryByte(std::size_t i) { return static_cast<std::uint8_t>(0x5A ^ (i * 37)); }

class MediaFrameLayout : public ::testing::TestWithParam<LayoutFormat> {
protected:
    ScopedTempDir dir_;
};

TEST_P(MediaFrameLayout, AFrameIsWrittenWholeAndOnlyIntoItsRows) {
    const LayoutFormat& format = GetParam();
    for (const int width : LayoutWidths()) {
        for (const int height : {16, 17, 18}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            const std::vector<std::uint8_t> file =
                MakeFfmpegPatternFile(format.container, format.codec, width, height, 1, format.pixel_format);
            ASSERT_FALSE(file.empty());
            WriteFileBytes("movie.avi", file);
            MediaStreamError error = kMediaStreamOk;
            MediaStream* stream = MediaStreamOpen("movie.avi", &error);
            ASSERT_NE(stream, nullptr);
            std::int32_t pitch = 0;
            std::uint32_t bytes = 0;
            MediaStreamGetFrameLayout(stream, &pitch, &bytes);
            ASSERT_GE(pitch, width * 4);
            ASSERT_GT(bytes, static_cast<std::uint32_t>(pitch) * static_cast<std::uint32_t>(height));
            // The block, every byte of it 0, then the canary.
            std::vector<std::uint8_t> block(bytes + kTailCanaryBytes, 0);
            for (std::size_t i = 0; i < kTailCanaryBytes; ++i) block[bytes + i] = TailCanaryByte(i);
            EXPECT_EQ(MediaStreamTakeFrame(stream, block.data(), pitch), kMediaFrameNew);
            MediaStreamClose(stream);

            int unwritten = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    if (block[static_cast<std::size_t>(y) * pitch + x * 4 + 3] != 255 && unwritten++ < 3) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " not written";
                    }
                }
            }
            EXPECT_EQ(unwritten, 0);
            std::size_t tail = 0;
            for (std::size_t i = static_cast<std::size_t>(pitch) * height; i < bytes; ++i) tail += block[i] != 0;
            EXPECT_EQ(tail, 0u) << "bytes of the tail after the last row written";
            std::size_t canary = 0;
            for (std::size_t i = 0; i < kTailCanaryBytes; ++i) canary += block[bytes + i] != TailCanaryByte(i);
            EXPECT_EQ(canary, 0u) << "bytes past the block written";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, MediaFrameLayout, ::testing::ValuesIn(kLayoutFormats),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
