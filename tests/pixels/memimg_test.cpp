// MEMIMG images, blend tables and the rectangle routines: pitch rules, views and release
// order, the raw fill, the table rows that the software renderer relies on, rectangle
// clipping and the cut of a transfer's rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "engine/core/tracked_alloc.h"
#include "engine/pixels/pixels.h"
#include "tests/support/engine_testing/core_testing.h"
#include "tests/support/engine_testing/pixels_testing.h"

namespace {

// The pitch is the row's bytes rounded up to a multiple of 16. Kind 1 at width 10 needs 40 bytes,
// so its pitch is 48, which is not a power of two, and log2 is -1. Kind 0 also gives -1 at pitch
// 16, so log2 depends on the kind as well as the pitch.
TEST(MemImg, PitchAndLog2PitchFollowTheSixteenByteRule) {
    struct Case {
        int kind, width, pitch, log2;
    } cases[] = {{1, 10, 48, -1}, {1, 16, 64, 6}, {0, 2, 16, -1}, {2, 16, 16, 4}, {3, 8, 16, 4}};
    for (const Case& c : cases) {
        MEMIMG image{};
        ASSERT_EQ(CreateMemImg(&image, c.width, 3, -1, 0, c.kind, 0, 0, 0, nullptr), 0);
        EXPECT_EQ(image.block->pitch, c.pitch) << c.kind << " " << c.width;
        EXPECT_EQ(image.block->log2_pitch, c.log2) << c.kind << " " << c.width;
        ReleaseMemImg(&image);
    }
    EXPECT_EQ(TrackedLiveBlockCount(), 0);
}

TEST(MemImg, FlagsAreForcedByKindAndACreatedViewIsRefused) {
    MEMIMG image{};
    ASSERT_EQ(CreateMemImg(&image, 4, 4, -1, 0, kMemImgChannel8, 1, 1, 1, nullptr), 0);
    EXPECT_EQ(image.block->palette_flag, 0);
    EXPECT_EQ(image.block->alpha_flag, 0);
    EXPECT_EQ(image.block->run_table, nullptr);  // no run table for kind 2
    // Creating into a MEMIMG that already holds a block fails with -1, and the existing image
    // stays to be released as usual.
    EXPECT_EQ(CreateMemImg(&image, 4, 4, -1, 0, kMemImgChannel8, 0, 0, 0, nullptr), -1);
    ReleaseMemImg(&image);
    MEMIMG palette{};
    ASSERT_EQ(CreateMemImg(&palette, 4, 4, -1, 0, kMemImgRgb565, 1, 1, 0, nullptr), 0);
    EXPECT_EQ(palette.block->palette_flag, 1);
    EXPECT_EQ(palette.block->alpha_flag, 0);
    // The palette copy starts 1024 bytes after the palette. A palette image stores one byte per
    // pixel even though its kind is Rgb565.
    EXPECT_EQ(palette.block->palette_copy, palette.block->palette + 1024);
    EXPECT_EQ(MemImgBytesPerPixel(&palette), 1);
    ReleaseMemImg(&palette);
    EXPECT_EQ(TrackedLiveBlockCount(), 0);
}

// The largest block counted for an image is the largest that its creation allocates: the
// pixels (an alpha plane is as large) or the run table of (width + 5) x height bytes.
TEST(MemImg, TheLargestBlockCountedIsTheLargestOneCreated) {
    struct Case {
        int width, height, kind, palette, alpha, planes;
        std::uint64_t bytes;
    } cases[] = {
        {10, 3, kMemImgXrgb8888, 0, 0, 1, 144},  // pitch 48; runs 45
        {10, 3, kMemImgRgb565, 0, 0, 1, 96},     // pitch 32; runs 45
        {10, 3, kMemImgRgb565, 0, 1, 1, 144},    // alpha: 4 bytes a pixel, and a plane as large
        {10, 3, kMemImgRgb565, 1, 1, 1, 48},     // a palette keeps no alpha: pitch 16, runs 45
        {16, 3, kMemImgRgb565, 1, 0, 1, 63},     // pitch 16, runs 63
        {16, 3, kMemImgRgb565, 1, 0, 0, 48},     // no run table without planes
        {16, 3, kMemImgChannel8, 1, 1, 1, 48},   // nor for kind 2
    };
    // The size is read from the tracked allocator's header, which sits kTrackedHeaderBytes before
    // each block. Null counts as 0, so a missing alpha plane or run table never wins.
    const auto block_bytes = [](const std::uint8_t* block) -> std::uint64_t {
        if (block == nullptr) return 0;
        return reinterpret_cast<const TrackedAllocHeader*>(block - kTrackedHeaderBytes)->size;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.kind) + " " + std::to_string(c.palette) + " " +
                     std::to_string(c.alpha) + " " + std::to_string(c.planes));
        MEMIMG image{};
        ASSERT_EQ(CreateMemImg(&image, c.width, c.height, -1, 0, c.kind, c.palette, c.alpha, c.planes, nullptr), 0);
        const MemImgPixelBlock* block = image.block;
        EXPECT_EQ(std::max({block_bytes(block->pixel_memory), block_bytes(block->alpha_plane),
                            block_bytes(block->run_table)}),
                  c.bytes);
        // This counts the same largest block from the parameters alone, without allocating
        // anything.
        EXPECT_EQ(MemImgLargestBlockBytes(c.width, c.height, c.kind, c.palette, c.alpha, c.planes), c.bytes);
        ReleaseMemImg(&image);
    }
    // Counted without being made: a 32-bit image of 9,400 x 9,400, and one of 8,192 x 8,192,
    // 256 MiB.
    EXPECT_EQ(MemImgLargestBlockBytes(9400, 9400, kMemImgXrgb8888, 0, 0, 1), 353440000u);
    EXPECT_EQ(MemImgLargestBlockBytes(8192, 8192, kMemImgXrgb8888, 0, 0, 1), 268435456u);
    EXPECT_EQ(TrackedLiveBlockCount(), 0);
}

TEST(MemImg, ViewsShareTheBlockUntilTheLastOneIsReleased) {
    MEMIMG image{};
    ASSERT_EQ(CreateMemImgOfKind(&image, 8, 6, kMemImgRgb565), 0);
    MEMIMG view{};
    // The arguments are x, y, width and height: 2 + 6 reaches the width of 8 and 1 + 5 the height
    // of 6. The refused view's width of 7 passes the edge by one.
    CreateMemImgView(&view, &image, 2, 1, 6, 5);  // right and bottom edges exactly
    ASSERT_TRUE(IsMemImgValid(&view));
    // The view starts one pitch down and 2 pixels of 2 bytes across.
    EXPECT_EQ(view.pixels, image.pixels + image.block->pitch + 4);
    // The block is counted once for the image and once for the view.
    EXPECT_EQ(image.block->reference_count, 2);
    MEMIMG refused{};
    CreateMemImgView(&refused, &image, 2, 1, 7, 5);
    EXPECT_FALSE(IsMemImgValid(&refused));
    ReleaseMemImg(&image);
    EXPECT_FALSE(IsMemImgValid(&image));
    // The pixels live on for the view.
    FillMemImgRectRaw(&view, nullptr, 0x1234);
    EXPECT_GT(TrackedLiveBlockCount(), 0);
    ReleaseMemImg(&view);
    EXPECT_EQ(TrackedLiveBlockCount(), 0);
    std::uint16_t own[4 * 2] = {};
    MEMIMG wrapped{};
    // A pitch of 8 fits 4 pixels of 2 bytes. The memory comes from the caller, so the release
    // frees none of it, and own[7], the last pixel, keeps the fill.
    ASSERT_EQ(CreateMemImg(&wrapped, 4, 2, 8, 0, kMemImgRgb565, 0, 0, 0, own), 0);
    FillMemImgRectRaw(&wrapped, nullptr, 0xBEEF);
    ReleaseMemImg(&wrapped);  // the caller's memory stays
    EXPECT_EQ(own[7], 0xBEEF);
}

TEST(MemImg, RawFillIsCutToTheView) {
    MEMIMG image{};
    ASSERT_EQ(CreateMemImgOfKind(&image, 4, 3, kMemImgXrgb8888), 0);
    FillMemImgRectRaw(&image, nullptr, 0);
    // This is cut to x 2..3 and y 0..1. The second rectangle starts past the width of 4 and
    // changes nothing.
    const RECT partly{2, -5, 9, 2};
    FillMemImgRectRaw(&image, &partly, 0xFF00FF00u);
    const RECT outside{5, 0, 9, 3};
    FillMemImgRectRaw(&image, &outside, 0x12345678u);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            std::uint32_t v;
            std::memcpy(&v, image.pixels + y * image.block->pitch + x * 4, 4);
            EXPECT_EQ(v, (x >= 2 && y < 2) ? 0xFF00FF00u : 0u) << x << "," << y;
        }
    }
    ReleaseMemImg(&image);
}

TEST(MemImg, FormatCachesHandOutOneRecordPerSlot) {
    // The same arguments give back the same record. Kind 4 has no record.
    const ColorFormat* a = GetMemImgColorFormat(0, 0, 0);
    EXPECT_EQ(a, GetMemImgColorFormat(0, 0, 0));
    EXPECT_EQ(a->red_mask, 0xF800u);
    EXPECT_EQ(GetMemImgColorFormat(1, 1, 0)->alpha_mask, 0xFF000000u);
    EXPECT_EQ(GetMemImgColorFormat(3, 0, 0)->bytes_per_pixel, 2);
    EXPECT_EQ(GetMemImgColorFormat(4, 0, 0), nullptr);
    EXPECT_EQ(GetMemImgPixelFormat(1, 0, 0)->dwFlags, DDPF_RGB);
    EXPECT_EQ(GetMemImgPixelFormat(2, 0, 0)->dwSize, 0u);
}

TEST(BlendTables, RowsTruncateTowardZero) {
    BuildBlendTables();
    EXPECT_EQ(SignedProductRow(255)[-200], -200);
    EXPECT_EQ(SignedProductRow(0)[77], 0);
    // 128 x -254 / 255 is about -127.5 and truncates to -127; -255 gives exactly -128.
    EXPECT_EQ(SignedProductRow(128)[-254], -127);
    EXPECT_EQ(SignedProductRow(128)[-255], -128);
    const BlendTables* t = GetBlendTables();
    EXPECT_EQ(t->product[255][200], 200u);
    EXPECT_EQ(t->product[1][254], 0u);
    EXPECT_EQ(t->product[1][255], 1u);
    // A mix weight of 63 takes all of the first value and 0 all of the second. At 32, 32 x 63 / 63
    // + 31 x 0 / 63 = 32.
    EXPECT_EQ(t->mix[63][10][50], 10);
    EXPECT_EQ(t->mix[0][10][50], 50);
    EXPECT_EQ(t->mix[32][63][0], 32);
}

TEST(BlendTables, BlendGraphWeights) {
    // The pointer is taken once, because each build rewrites the same table in place.
    const std::uint8_t* w = GetBlendTables()->blend_graph_weight;
    BuildBlendGraphWeightTable(0, 0);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(w[i], 255);
    BuildBlendGraphWeightTable(255, 0);
    EXPECT_EQ(w[254], 0);
    EXPECT_EQ(w[255], 1);
    BuildBlendGraphWeightTable(128, 0);
    EXPECT_EQ(w[127], 0);
    EXPECT_EQ(w[128], 128);
    EXPECT_EQ(w[129], 255);
    BuildBlendGraphWeightTable(128, 255);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(w[i], i);
}

TEST(RectMatrix, ClipRectToRectInItsFixedOrder) {
    struct Case {
        RECT a, b, want;
    } cases[] = {
        {{10, 10, 5, 20}, {0, 0, 100, 100}, {10, 10, 10, 20}},
        {{-50, -50, 50, 50}, {0, 0, 640, 480}, {0, 0, 50, 50}},
        {{700, 10, 800, 20}, {0, 0, 640, 480}, {640, 10, 640, 20}},
    };
    // For the third case, left is clamped to 640 first and right is then cut to 640. In the first
    // case, the reversed right of 5 is raised to the left of 10.
    for (const Case& c : cases) {
        RECT a = c.a;
        ClipRectToRect(&a, &c.b);
        EXPECT_EQ(a.left, c.want.left);
        EXPECT_EQ(a.top, c.want.top);
        EXPECT_EQ(a.right, c.want.right);
        EXPECT_EQ(a.bottom, c.want.bottom);
    }
    // After normalizing, the width is 30 - 10 = 20 and the height is 40 - 5 = 35. GetRectSize
    // fills whichever output is not null.
    RECT flipped{30, 40, 10, 5};
    NormalizeRect(&flipped);
    int w = 0, h = 0;
    GetRectSize(&flipped, &w, nullptr);
    GetRectSize(&flipped, nullptr, &h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 35);
}

TEST(RectMatrix, OrderedMovedAndEmptyRectangles) {
    const RECT ordered = OrderedRect(30, 5, 10, 40);
    EXPECT_EQ((std::array<LONG, 4>{ordered.left, ordered.top, ordered.right, ordered.bottom}),
              (std::array<LONG, 4>{10, 5, 30, 40}));
    const RECT moved = MovedRect(RECT{1, 2, 3, 4}, -10, 20);
    EXPECT_EQ((std::array<LONG, 4>{moved.left, moved.top, moved.right, moved.bottom}),
              (std::array<LONG, 4>{-9, 22, -7, 24}));
    EXPECT_FALSE(IsRectEmpty(RECT{0, 0, 1, 1}));
    EXPECT_TRUE(IsRectEmpty(RECT{0, 0, 0, 1}));
    EXPECT_TRUE(IsRectEmpty(RECT{0, 0, 1, 0}));
    // An empty or reversed rectangle counts as empty.
    EXPECT_TRUE(IsRectEmpty(RECT{5, 0, 1, 1}));  // reversed
}

// A transfer's source rectangle cut to a 10x8 source and, at the destination point, to a
// 6x5 destination; the point moves with the cut.
TEST(RectMatrix, ClipTransferRectCutsBothEnds) {
    // Trace the second case: cutting {-2, -3} to the source moves the point to (2, 3). Then 3 + 4
    // rows passes the destination height of 5, so bottom drops to 2. Refused cases leave the
    // rectangle and point as they were, and the INT32 extremes must not wrap around.
    struct Case {
        RECT rect;
        int x, y;
        bool kept;
        RECT want;
        int want_x, want_y;
    } cases[] = {
        {{0, 0, 4, 4}, 1, 1, true, {0, 0, 4, 4}, 1, 1},
        {{-2, -3, 4, 4}, 0, 0, true, {0, 0, 4, 2}, 2, 3},          // off the source's top left
        {{0, 0, 10, 8}, -3, -1, true, {3, 1, 9, 6}, 0, 0},          // off the destination's top left
        {{5, 5, 20, 20}, 2, 2, true, {5, 5, 9, 8}, 2, 2},           // past both right and bottom edges
        {{0, 0, 4, 4}, 6, 0, false, {0, 0, 4, 4}, 6, 0},            // wholly past the destination
        {{3, 0, 2, 4}, 0, 0, false, {3, 0, 2, 4}, 0, 0},            // reversed
        {{INT32_MIN, 0, INT32_MAX, 4}, INT32_MAX, 0, false, {INT32_MIN, 0, INT32_MAX, 4}, INT32_MAX, 0},
        {{INT32_MIN, 0, INT32_MAX, 4}, 0, 0, false, {INT32_MIN, 0, INT32_MAX, 4}, 0, 0},  // moved past it
        {{0, 0, INT32_MAX, 2}, INT32_MIN, 0, false, {0, 0, INT32_MAX, 2}, INT32_MIN, 0},  // no wrap-around
        {{0, 0, INT32_MAX, 2}, -8, 0, true, {8, 0, 10, 2}, 0, 0},
    };
    for (const Case& c : cases) {
        RECT rect = c.rect;
        int x = c.x, y = c.y;
        EXPECT_EQ(ClipTransferRect(10, 8, 6, 5, &rect, &x, &y), c.kept) << c.rect.left << "," << c.rect.top;
        EXPECT_EQ((std::array<LONG, 6>{rect.left, rect.top, rect.right, rect.bottom, x, y}),
                  (std::array<LONG, 6>{c.want.left, c.want.top, c.want.right, c.want.bottom, c.want_x, c.want_y}))
            << c.rect.left << "," << c.rect.top;
    }
}

}  // namespace
