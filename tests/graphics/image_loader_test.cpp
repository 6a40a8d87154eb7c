// The reader chain and the loaders: order of the readers, rewinding between them,
// files and memory blocks, mirroring of every pixel size, DIB output, and the "_a"
// alpha picture.
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <string>

#include "engine/core/tracked_alloc.h"
#include "engine/graphics/graphs/soft_image.h"
#include "image_fixtures.h"
#include "tests/support/engine_testing/core_testing.h"
#include "tests/support/engine_testing/graphics_testing.h"
#include "tests/support/temp_dir.h"

namespace {

// Each test must end with the same number of tracked blocks it started with, after both images are
// freed, so any loader allocation left behind fails the test.
class ImageLoader : public ::testing::Test {
protected:
    void SetUp() override { live_ = TrackedLiveBlockCount(); }
    void TearDown() override {
        FreeGraphImage(&image_);
        FreeGraphImage(&alpha_);
        EXPECT_EQ(TrackedLiveBlockCount(), live_);
    }
    // Frees the previous picture first, so that several loads in one test leave only the last one
    // to TearDown.
    int LoadMemory(const Bytes& bytes, int mirror = 0) {
        FreeGraphImage(&image_);
        return LoadGraphImage(nullptr, bytes.data(), static_cast<std::uint32_t>(bytes.size()), 1, 0, mirror, &image_,
                              nullptr, nullptr);
    }
    GraphImage image_{};
    GraphImage alpha_{};
    std::int32_t live_ = 0;
};

// A one-row grey PNG whose pixel x is base + x: SmallPng(3, 10) holds 10, 11, 12.
Bytes SmallPng(int width, unsigned char base) {
    PngSpec s;
    s.width = width;
    s.color_type = PNG_COLOR_TYPE_GRAY;
    Bytes row;
    for (int x = 0; x < width; ++x) row.push_back(static_cast<unsigned char>(base + x));
    s.rows = {row};
    return MakePng(s);
}

std::string ToString(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST_F(ImageLoader, ReadersAreTriedInOrderAndTheEarliestWins) {
    const GraphImageReader expected[] = {ReadBmpImage, LoadJpegImage, LoadPngImage, ReadBgraImage, ReadTgaImage,
                                         ReadDdsImage, nullptr};
    const GraphImageReader* table = kBuiltInImageReaders;
    // The table holds six readers and then a null entry that ends it.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(table[i], expected[i]) << i;

    // Two user readers that both accept: the first one's picture is kept, and the
    // built-in readers are not asked.
    GraphImageReader* user = GetUserImageReaders();
    // Captureless lambdas convert to GraphImageReader. A width of 1 shows that the first user
    // reader's picture was kept.
    user[0] = [](const StreamDescriptor*, GraphImage* image) { return CreateXrgb32GraphImage(1, 1, image); };
    user[1] = [](const StreamDescriptor*, GraphImage* image) { return CreateXrgb32GraphImage(2, 2, image); };
    *GetUserImageReaderCount() = 2;
    ASSERT_EQ(LoadMemory(SmallPng(3, 1)), 0);
    EXPECT_EQ(image_.width, 1);
    *GetUserImageReaderCount() = 0;
    user[0] = user[1] = nullptr;
}

TEST_F(ImageLoader, EveryReaderStartsFromTheBeginning) {
    // The BMP, JPEG and PNG readers read part of a TGA before giving up; the TGA reader
    // still sees the whole file, and a DDS file reaches the last reader.
    TgaSpec t;
    // A 2x1 24-bit TGA whose first pixel's bytes are 44 33 33, read back as 0x333344.
    t.width = 2;
    t.data = Bytes(6, 0x33);
    t.data[0] = 0x44;
    ASSERT_EQ(ReadImageBytes(nullptr, MakeTga(t), &image_), 0);
    EXPECT_EQ(PixelValue(image_, 0, 0), 0x333344u);
    FreeGraphImage(&image_);

    DdsSpec d;
    // The default DDS is 1x1 with 32-bit masks, so data 01 02 03 04 reads as 0x04030201.
    d.data = {1, 2, 3, 4};
    ASSERT_EQ(ReadImageBytes(nullptr, MakeDds(d), &image_), 0);
    EXPECT_EQ(PixelValue(image_, 0, 0), 0x04030201u);
    FreeGraphImage(&image_);

    ASSERT_EQ(ReadImageBytes(nullptr, SmallPng(3, 10), &image_), 0);
    EXPECT_EQ(PixelValue(image_, 2, 0), 12u);
    FreeGraphImage(&image_);
    // Three bytes that no reader accepts make the chain return -1.
    EXPECT_EQ(ReadImageBytes(nullptr, Bytes{1, 2, 3}, &image_), -1);
}

TEST_F(ImageLoader, UserReadersComeFirst) {
    // Static so the captureless lambda can count its calls.
    static int calls = 0;
    GraphImageReader* table = GetUserImageReaders();
    table[0] = [](const StreamDescriptor* stream, GraphImage*) {
        ++calls;
        char c;
        stream->functions.read(&c, 1, 1, stream->handle);  // reads, then declines
        return -1;
    };
    *GetUserImageReaderCount() = 1;
    // The user reader has already taken a byte, so the PNG loads (pixel 1 = 5 + 1 = 6) only if the
    // stream is rewound before the built-in readers.
    ASSERT_EQ(LoadMemory(SmallPng(2, 5)), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(PixelValue(image_, 1, 0), 6u);
    *GetUserImageReaderCount() = 0;
    table[0] = nullptr;
}

TEST_F(ImageLoader, MirrorReversesRowsOfEveryPixelSize) {
    // Mirroring reverses the row 10, 11, 12, so 12 lands at x 0 and 10 at x 2.
    ASSERT_EQ(LoadMemory(SmallPng(3, 10), 1), 0);  // grey, one byte per pixel
    EXPECT_EQ(PixelValue(image_, 0, 0), 12u);
    EXPECT_EQ(PixelValue(image_, 2, 0), 10u);

    BmpSpec pal;
    pal.width = 3;
    pal.height = 1;
    pal.bit_count = 8;
    pal.colors_used = 1;
    pal.table = {0};
    // Row of three one-byte indices padded to 4 bytes. The picture keeps the indices, so mirroring
    // yields 3, 2, 1, and the pitch stays 4.
    pal.pixels = {1, 2, 3, 0};
    ASSERT_EQ(LoadMemory(MakeBmp(pal), 1), 0);
    EXPECT_EQ(image_.pitch, 4);
    EXPECT_EQ(PixelValue(image_, 0, 0), 3u);
    EXPECT_EQ(PixelValue(image_, 2, 0), 1u);

    BmpSpec rgb;
    rgb.width = 2;
    rgb.height = 1;
    // Two BGR pixels and 2 padding bytes; mirrored, x 0 holds the second pixel, 04 05 06 =
    // 0x060504.
    rgb.pixels = {1, 2, 3, 4, 5, 6, 0, 0};
    ASSERT_EQ(LoadMemory(MakeBmp(rgb), 1), 0);
    EXPECT_EQ(PixelValue(image_, 0, 0), 0x060504u);
    ASSERT_EQ(LoadMemory(MakeBmp(rgb), 2), 0);  // only 1 mirrors
    EXPECT_EQ(PixelValue(image_, 0, 0), 0x030201u);
}

TEST_F(ImageLoader, FilesAndFailures) {
    ScopedTempDir dir;
    dir.WriteFile("pic.png", ToString(SmallPng(4, 1)));
    dir.WriteFile("empty.png", "");
    ASSERT_EQ(LoadGraphImage("pic.png", nullptr, 0, 0, 0, 0, &image_, nullptr, nullptr), 0);
    EXPECT_EQ(image_.width, 4);
    EXPECT_EQ(PixelValue(image_, 3, 0), 4u);

    GraphImage untouched;
    // Filled with 0x5C so that any write by a failing load shows up in the memcmp.
    std::memset(&untouched, 0x5C, sizeof untouched);
    const GraphImage before = untouched;
    EXPECT_EQ(LoadGraphImage("empty.png", nullptr, 0, 0, 0, 0, &untouched, nullptr, nullptr), -1);
    EXPECT_EQ(LoadGraphImage("missing.png", nullptr, 0, 0, 0, 0, &untouched, nullptr, nullptr), -1);
    EXPECT_EQ(std::memcmp(&untouched, &before, sizeof before), 0);
}

TEST_F(ImageLoader, DibOutput) {
    BITMAPINFO* info = nullptr;
    void* bits = nullptr;
    // pixel 3 is 1 + 3 = 4; a biHeight of -1 marks a top-down DIB.
    const Bytes png = SmallPng(4, 1);  // grey, width 4: the DIB can use the pixels as they are
    ASSERT_EQ(LoadGraphImage(nullptr, png.data(), static_cast<std::uint32_t>(png.size()), 1, 1, 0, &image_, &info, &bits),
              0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->bmiHeader.biBitCount, 8);
    EXPECT_EQ(info->bmiHeader.biHeight, -1);
    EXPECT_EQ(static_cast<unsigned char*>(bits)[3], 4);
    EXPECT_EQ(image_.pixels, nullptr);  // the picture went to the DIB only
    // The caller owns both DIB blocks and must release them with TrackedFree, or TearDown's count
    // fails.
    TrackedFree(info);
    TrackedFree(bits);
}

TEST_F(ImageLoader, AlphaFileNames) {
    struct Case {
        const char* name;
        const char* expected;
    };
    // "_a" goes before the last dot of the final path part only; dots in directory names are
    // ignored, and both separators count. The last two cases check that a character whose last
    // byte is 0x5C is not taken for a separator.
    const Case cases[] = {
        {"dat/bg.png", "dat/bg_a.png"},
        {"title", "title_a"},
        {"dir.old/bg", "dir.old/bg_a"},
        {"dir.old\\bg.bmp", "dir.old\\bg_a.bmp"},
        {"a.b.c", "a.b_a.c"},
        {"表\\x.png", "表\\x_a.png"},  // 表 ends in the byte 0x5C
        {"表.png", "表_a.png"},
    };
    for (const Case& c : cases) {
        char out[260];
        ASSERT_EQ(MakeAlphaImageFileName(c.name, out, sizeof out), 0) << c.name;
        EXPECT_STREQ(out, c.expected);
    }
    // 258 characters plus "_a" and the NUL need 261 bytes, one more than the buffer; 257
    // characters need exactly 260.
    const std::string long_name(258, 'x');
    char out[260];
    EXPECT_EQ(MakeAlphaImageFileName(long_name.c_str(), out, sizeof out), -1);
    EXPECT_EQ(MakeAlphaImageFileName(std::string(257, 'x').c_str(), out, sizeof out), 0);
}

TEST_F(ImageLoader, AlphaPictures) {
    ScopedTempDir dir;
    std::filesystem::create_directory(dir.path() / "dat");
    dir.WriteFile("dat/bg.png", ToString(SmallPng(2, 1)));
    dir.WriteFile("dat/bg_a.png", ToString(SmallPng(2, 200)));
    dir.WriteFile("dat/solo.png", ToString(SmallPng(2, 1)));

    // The last argument 1 mirrors both pictures: rows 1, 2 and 200, 201 are reversed. The return
    // is 0 when an alpha picture was found.
    EXPECT_EQ(LoadGraphImageWithAlpha("dat/bg.png", nullptr, 0, 0, nullptr, 0, 0, &image_, &alpha_, 1), 0);
    EXPECT_EQ(PixelValue(image_, 0, 0), 2u);  // mirrored
    EXPECT_EQ(PixelValue(alpha_, 0, 0), 201u);
    FreeGraphImage(&image_);
    FreeGraphImage(&alpha_);

    // With no "_a" file the load still succeeds, returns 1, and leaves the alpha record empty.
    EXPECT_EQ(LoadGraphImageWithAlpha("dat/solo.png", nullptr, 0, 0, nullptr, 0, 0, &image_, &alpha_, 0), 1);
    EXPECT_NE(image_.pixels, nullptr);
    EXPECT_EQ(alpha_.pixels, nullptr);
    FreeGraphImage(&image_);

    std::memset(&alpha_, 0, sizeof alpha_);
    alpha_.width = 99;
    // With these arguments the "_a" file beside the picture is not read, and the alpha record is
    // left as it was (width 99).
    EXPECT_EQ(LoadGraphImageWithAlpha("dat/bg.png", nullptr, 0, 0, nullptr, 0, 2, &image_, &alpha_, 0), 1);
    EXPECT_EQ(alpha_.width, 99);
    alpha_.width = 0;
    FreeGraphImage(&image_);
    EXPECT_EQ(LoadGraphImageWithAlpha("dat/bg.png", nullptr, 0, 0, nullptr, 0, 1, &image_, &alpha_, 0), 1);
    FreeGraphImage(&image_);

    const Bytes main = SmallPng(2, 50), mask = SmallPng(2, 150);
    EXPECT_EQ(LoadGraphImageWithAlpha(nullptr, main.data(), static_cast<std::uint32_t>(main.size()), 1, mask.data(),
                                      static_cast<std::uint32_t>(mask.size()), 1, &image_, &alpha_, 0),
              0);
    // Unmirrored mask row 150, 151.
    EXPECT_EQ(PixelValue(alpha_, 1, 0), 151u);
    FreeGraphImage(&image_);
    FreeGraphImage(&alpha_);
    // A picture from memory has no "_a" file beside it.
    EXPECT_EQ(LoadGraphImageWithAlpha(nullptr, main.data(), static_cast<std::uint32_t>(main.size()), 1, nullptr, 0, 0,
                                      &image_, &alpha_, 0),
              1);
    EXPECT_EQ(LoadGraphImageWithAlpha("dat/missing.png", nullptr, 0, 0, nullptr, 0, 0, &image_, &alpha_, 0), -1);
}

// The alpha picture's header is read before either picture is decoded: of another size,
// neither is; of the picture's size, the picture's size check is told that an alpha
// picture comes with it.
TEST_F(ImageLoader, AnAlphaPictureFromMemoryIsHeldToThePicturesSizeAndCountedByTheCheck) {
    const Bytes main = SmallPng(2, 50), wide_mask = SmallPng(3, 150), mask = SmallPng(2, 150);
    struct Asked {
        int count = 0;
        bool alpha_picture = false;
    } asked;
    // Counts its calls and records the alpha flag. Returning false lets the load go on, as the
    // second call shows.
    const ImageSizeCheck check = {[](const void* context, int, int, const ColorFormat*, bool alpha_picture) {
                                      auto* answer = static_cast<Asked*>(const_cast<void*>(context));
                                      ++answer->count;
                                      answer->alpha_picture = alpha_picture;
                                      return false;
                                  },
                                  &asked};
    // A 3-wide mask with a 2-wide picture is refused before the check is asked and before either
    // picture is decoded.
    EXPECT_EQ(LoadGraphImageWithAlpha(nullptr, main.data(), static_cast<std::uint32_t>(main.size()), 1,
                                      wide_mask.data(), static_cast<std::uint32_t>(wide_mask.size()), 1, &image_,
                                      &alpha_, 0, &check),
              kPictureRefusedForSize);
    EXPECT_EQ(image_.pixels, nullptr);
    EXPECT_EQ(alpha_.pixels, nullptr);
    EXPECT_EQ(asked.count, 0);
    EXPECT_EQ(LoadGraphImageWithAlpha(nullptr, main.data(), static_cast<std::uint32_t>(main.size()), 1, mask.data(),
                                      static_cast<std::uint32_t>(mask.size()), 1, &image_, &alpha_, 0, &check),
              0);
    EXPECT_EQ(asked.count, 1);
    EXPECT_TRUE(asked.alpha_picture);
    EXPECT_EQ(PixelValue(alpha_, 1, 0), 151u);
}

TEST_F(ImageLoader, SoftImageTable) {
    EXPECT_EQ(DeleteAllSoftImages(), 0);
    std::int32_t handles[8] = {};
    for (int i = 0; i < 8; ++i) {
        GraphImage image{};
        ASSERT_EQ(CreateXrgb32GraphImage(2, 2, &image), 0);
        // The soft image takes the pixels over, leaving the caller's record null.
        handles[i] = CreateSoftImage(&image);
        ASSERT_GE(handles[i], 0);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(static_cast<std::uint32_t>(handles[i]) & 0x78000000u, 0x70000000u);
    }
    for (int slot : {1, 2, 4, 5, 6}) ASSERT_EQ(DeleteSoftImage(handles[slot]), 0);
    // Slot 7 is still live, so the end mark stays at 8; deleting it drops the mark to 4, one past
    // slot 3, the highest live slot.
    EXPECT_EQ(GetSoftImageTable()->end_mark, 8);
    EXPECT_EQ(DeleteSoftImage(handles[7]), 0);
    EXPECT_EQ(GetSoftImageTable()->end_mark, 4);
    // Refused handles: one already deleted, one with the tag but no slot behind it, one with other
    // tag bits, and one with another check count.
    EXPECT_EQ(DeleteSoftImage(handles[7]), -1);
    EXPECT_EQ(DeleteSoftImage(0x70000000 | 8192), -1);
    EXPECT_EQ(DeleteSoftImage(static_cast<std::int32_t>((static_cast<std::uint32_t>(handles[3]) & ~0x78000000u) | 0x08000000u)), -1);
    EXPECT_EQ(DeleteSoftImage(handles[3] ^ 0x00010000), -1);  // another check count
    // Slots 0 and 3 are left.
    EXPECT_EQ(GetSoftImageTable()->live_count, 2);
    EXPECT_EQ(DeleteAllSoftImages(), 0);
    EXPECT_EQ(GetSoftImageTable()->live_count, 0);
    EXPECT_EQ(GetSoftImageTable()->end_mark, 0);
}

}  // namespace
