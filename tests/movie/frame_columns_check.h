// Movies whose pictures are not a whole number of 16-pixel blocks wide or high, and the
// check of a drawn frame of one: every pixel of every column is exactly what the
// libraries' own decode of the file gives.
#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/movie/movie_fixtures.h"

struct ColumnsMovie {
    const char* name;
    const char* container;  // null: Ogg Theora, played by the engine's own decoder
    const char* codec;
    int width;
    int height;
    int pixel_format;  // the encoder's AVPixelFormat
};
inline void PrintTo(const ColumnsMovie& movie, std::ostream* out) { *out << movie.name; }

inline constexpr ColumnsMovie kColumnsMovies[] = {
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

// Bytes of canary after each heap block while such a movie is open: far more than a
// conversion's row reaches.
constexpr std::size_t kFrameCanaryBytes = 4096;

// Writes the movie, three frames long, to `*file` and returns its first frame as the
// libraries decode it: FFmpeg's libraries, decoding and converting as they do for their own
// programs; for Theora, libtheoradec and the conversion the engine's Theora player is
// written to (each 2 x 2 block of pixels has its one sample of colour, where libswscale's
// bilinear conversion of an odd-width picture blends neighbouring samples).
inline ReferenceFrames WriteColumnsMovie(const ColumnsMovie& movie, std::string* file) {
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
    ReferenceFrames reference = DecodeFfmpegFirstFrame(*file);
    // The last columns are there to be lost: the file's are white where its others are not.
    if (reference.frames.size() == 1 && reference.width == movie.width) {
        const std::uint8_t* row = reference.frames[0].data();
        EXPECT_GE(row[(movie.width - 1) * 4 + 1], 250);
        EXPECT_LT(row[(movie.width - 3) * 4 + 1], 250);
    }
    return reference;
}

// Expects the pixels read through `shown` (0x00RRGGBB at x, y of the drawn frame) to be
// the reference frame's, every one; the first five wrong ones are reported with their
// place, and each column's count of them.
inline void ExpectEveryColumn(const ReferenceFrames& reference, const std::function<std::uint32_t(int x, int y)>& shown) {
    std::vector<int> wrong(static_cast<std::size_t>(reference.width));
    int reported = 0;
    for (int y = 0; y < reference.height; ++y) {
        for (int x = 0; x < reference.width; ++x) {
            const std::uint8_t* p = &reference.frames[0][(static_cast<std::size_t>(y) * reference.width + x) * 4];
            const std::uint32_t colour = static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
            const std::uint32_t got = shown(x, y) & 0xFFFFFF;
            if (got == colour) continue;
            ++wrong[static_cast<std::size_t>(x)];
            if (reported++ < 5) {
                ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got << " instead of " << colour;
            }
        }
    }
    for (int x = 0; x < reference.width; ++x) EXPECT_EQ(wrong[static_cast<std::size_t>(x)], 0) << "column " << x;
}
