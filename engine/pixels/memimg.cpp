// MEMIMG images: pixel blocks from the tracked allocator shared by reference-counted
// views, their pitch rule, release, the raw rectangle fill and the ten cached formats.
// Relies on the colour-format and pixel-format builders and the tracked allocator.
#include "engine/pixels/memimg.h"

#include <cstring>

#include "engine/core/core.h"
#include "engine/pixels/rectangles.h"

namespace {

// Chooses 4 for an RGB565 image with alpha before the palette test, so the alpha case wins; since
// KeepFlags has already cleared alpha for palette images, the two flags never both reach here from
// CreateMemImg. Kind 3 falls to the default of 2.
int BytesPerPixel(int kind, int palette_flag, int alpha_flag) {
    if (kind == kMemImgRgb565 && alpha_flag) return 4;
    if (palette_flag) return 1;
    switch (kind) {
        case kMemImgRgb565:
            return 2;
        case kMemImgXrgb8888:
            return 4;
        case kMemImgChannel8:
            return 1;
        default:
            return 2;
    }
}

// The exponent of the smallest power of two at or above the requested row size, or -1 when the
// stored pitch is not that power. For example, -1 with 2 bytes and width 128 asks for 256 and gets
// 8. With width 100 it asks for 200, finds 256, but the default pitch is 208, so it gets -1.
int Log2Pitch(int given_pitch, int bytes_per_pixel, int width, int pitch) {
    const long long n = given_pitch == -1 ? static_cast<long long>(bytes_per_pixel) * width : given_pitch;
    long long p = 1;
    int log = 0;
    while (p < n) {
        p <<= 1;
        ++log;
    }
    return pitch == p ? log : -1;
}

// Frees each allocation that exists and then the block. The calloc'ed block keeps unset pointers
// null, so this also serves a creation that failed part-way. palette_copy lies inside palette and
// is not freed on its own.
void FreeBlock(MemImgPixelBlock* block) {
    if (block->pixel_memory != nullptr && !block->caller_owns_pixels) TrackedFree(block->pixel_memory);
    if (block->alpha_plane != nullptr) TrackedFree(block->alpha_plane);
    if (block->run_table != nullptr) TrackedFree(block->run_table);
    if (block->palette != nullptr) TrackedFree(block->palette);
    TrackedFree(block);
}

// The flags an image of the kind keeps: kinds 2 and 3 have no palette, and neither they
// nor a palette image an alpha channel.
void KeepFlags(int kind, int* palette_flag, int* alpha_flag) {
    // The palette flag is cleared first, so the alpha test below sees the kept value.
    if (kind >= 2) *palette_flag = 0;
    if (kind >= 2 || *palette_flag) *alpha_flag = 0;
}

// The pitch -1 picks: bytes per pixel x width, rounded up to 16.
long long DefaultPitch(int bytes_per_pixel, int width) {
    // For example, 2 bytes x width 100 = 200 becomes 208.
    return (static_cast<long long>(bytes_per_pixel) * width + 15) & ~15LL;
}

// Computed in 64 bits, so large sizes reach the caller's range check instead of wrapping.
long long RunTableBytes(int width, int height) { return (static_cast<long long>(width) + 5) * height; }

// Slot of the format caches: kinds 0 and 1 by alpha and palette, then kinds 2 and 3.
int FormatSlot(int kind, int alpha_flag, int palette_flag) {
    if (kind < 0 || kind > 3) return -1;
    if (kind >= 2) return 8 + (kind - 2);
    // Kind 0 takes slots 0 to 3 and kind 1 slots 4 to 7. For example, kind 1 with alpha and no
    // palette is 4 + 2 = 6.
    return kind * 4 + (alpha_flag ? 2 : 0) + (palette_flag ? 1 : 0);
}

struct FormatRow {
    int depth;
    std::uint32_t red, green, blue, alpha;
};

FormatRow FormatRowOf(int slot) {
    const bool palette = (slot & 1) != 0;
    const bool alpha = (slot & 2) != 0;
    // Bit 0 of the slot is the palette and bit 1 the alpha. RGB565 masks with alpha are stored 32
    // bits deep, with alpha in the third byte.
    if (slot < 4) return FormatRow{palette ? 8 : (alpha ? 32 : 16), 0xF800, 0x07E0, 0x001F, alpha ? 0xFF0000u : 0u};
    return FormatRow{palette ? 8 : 32, 0xFF0000, 0xFF00, 0xFF, alpha ? 0xFF000000u : 0u};
}

}  // namespace

int CreateMemImg(MEMIMG* image, int width, int height, int pitch, std::uint32_t transparent_color, int kind,
                 int palette_flag, int alpha_flag, int make_planes, void* pixels) {
    // A view whose magic already matches is refused, so the caller must start from a zeroed or
    // released MEMIMG.
    if (image->magic == kMemImgMagic) return -1;
    if (width < 0 || height < 0 || kind < 0 || kind > 3) return -1;
    auto* block = static_cast<MemImgPixelBlock*>(TrackedCalloc(sizeof(MemImgPixelBlock), __FILE__, __LINE__));
    // The block pointer is stored even when the allocation fails, so a failed creation leaves it
    // null.
    image->block = block;
    if (block == nullptr) return -1;
    KeepFlags(kind, &palette_flag, &alpha_flag);
    block->reference_count = 1;
    block->width = width;
    block->height = height;
    block->transparent_color = transparent_color;
    block->kind = kind;
    block->palette_flag = palette_flag ? 1 : 0;
    block->alpha_flag = alpha_flag ? 1 : 0;
    auto fail = [&]() {
        FreeBlock(block);
        image->block = nullptr;
        return -1;
    };
    // The 2,048 zeroed bytes hold the palette in the first half and its copy in the second.
    if (block->palette_flag) {
        block->palette = static_cast<std::uint8_t*>(TrackedCalloc(2048, __FILE__, __LINE__));
        if (block->palette == nullptr) return fail();
        block->palette_copy = block->palette + 1024;
    }
    const int bytes_per_pixel = BytesPerPixel(kind, block->palette_flag, block->alpha_flag);
    const long long chosen_pitch = pitch == -1 ? DefaultPitch(bytes_per_pixel, width) : pitch;
    const long long bytes = chosen_pitch * height;
    // A negative pitch other than -1 fails here, as does a total above the 32-bit signed range.
    // For example, width 100 on kind 0 gives pitch 208, and height 50 gives 10,400 bytes.
    if (chosen_pitch < 0 || chosen_pitch > 0x7FFFFFFF || bytes > 0x7FFFFFFF) return fail();
    block->pitch = static_cast<std::int32_t>(chosen_pitch);
    block->log2_pitch = Log2Pitch(pitch, bytes_per_pixel, width, block->pitch);
    block->format = GetMemImgColorFormat(kind, block->alpha_flag, block->palette_flag);
    if (pixels != nullptr) {
        // Caller memory is marked so that FreeBlock leaves it alone.
        block->pixel_memory = static_cast<std::uint8_t*>(pixels);
        block->caller_owns_pixels = 1;
    } else {
        block->pixel_memory = static_cast<std::uint8_t*>(TrackedAlloc(static_cast<std::uint32_t>(bytes), __FILE__, __LINE__));
        if (block->pixel_memory == nullptr) return fail();
    }
    // The alpha plane mirrors the pixel layout byte for byte, so it shares the pitch x height size
    // and the offsets used by views.
    if (block->alpha_flag && make_planes) {
        block->alpha_plane = static_cast<std::uint8_t*>(TrackedAlloc(static_cast<std::uint32_t>(bytes), __FILE__, __LINE__));
        if (block->alpha_plane == nullptr) return fail();
    }
    // Kind 2 never gets a run table, and no kind gets one without make_planes.
    if (kind != kMemImgChannel8 && make_planes) {
        const long long run_bytes = RunTableBytes(width, height);
        if (run_bytes > 0x7FFFFFFF) return fail();
        block->run_table = static_cast<std::uint8_t*>(TrackedAlloc(static_cast<std::uint32_t>(run_bytes), __FILE__, __LINE__));
        if (block->run_table == nullptr) return fail();
    }
    // The magic is set only after every allocation has succeeded, so a failed creation never marks
    // the view as created.
    image->magic = kMemImgMagic;
    image->width = width;
    image->height = height;
    image->pixels = block->pixel_memory;
    image->alpha = block->alpha_plane;
    return 0;
}

std::uint64_t MemImgLargestBlockBytes(int width, int height, int kind, int palette_flag, int alpha_flag,
                                      int make_planes) {
    if (width < 0 || height < 0 || kind < 0 || kind > 3) return 0;
    KeepFlags(kind, &palette_flag, &alpha_flag);
    const int bytes_per_pixel = BytesPerPixel(kind, palette_flag ? 1 : 0, alpha_flag ? 1 : 0);
    // The alpha plane, when there is one, is as large as the pixels.
    const long long pixels = DefaultPitch(bytes_per_pixel, width) * height;
    const long long runs = kind != kMemImgChannel8 && make_planes ? RunTableBytes(width, height) : 0;
    return static_cast<std::uint64_t>(pixels > runs ? pixels : runs);
}

int CreateMemImgDepth16(MEMIMG* image, int width, int height) {
    // Zeroing first clears any stale magic, so the creation is not refused.
    std::memset(image, 0, sizeof(*image));
    return CreateMemImg(image, width, height, -1, 0, kMemImgChannel16, 0, 0, 0, nullptr);
}

void CreateMemImgView(MEMIMG* view, const MEMIMG* source, int x, int y, int width, int height) {
    // Sums are taken in 64 bits so that x + width cannot overflow.
    if (x < 0 || y < 0 || static_cast<long long>(x) + width > source->width ||
        static_cast<long long>(y) + height > source->height) {
        return;
    }
    MemImgPixelBlock* block = source->block;
    // The offset uses the block's pitch and is added to the source's own pixels, so a view of a
    // view lands at the summed position.
    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(block->pitch) * y +
                                  static_cast<std::ptrdiff_t>(MemImgBytesPerPixel(source)) * x;
    view->width = width;
    view->height = height;
    view->magic = kMemImgMagic;
    view->pixels = source->pixels + offset;
    view->alpha = block->alpha_plane != nullptr ? source->alpha + offset : nullptr;
    view->block = block;
    // Each view adds one reference, and each must be released for the block to be freed.
    ++block->reference_count;
}

int IsMemImgValid(const MEMIMG* image) { return image->magic == kMemImgMagic && image->block != nullptr ? 1 : 0; }

void ReleaseMemImg(MEMIMG* image) {
    if (image->magic != kMemImgMagic) return;
    MemImgPixelBlock* block = image->block;
    // The last release frees the block. Clearing magic and block afterwards makes a second release
    // do nothing.
    if (block != nullptr && --block->reference_count == 0) FreeBlock(block);
    image->block = nullptr;
    image->magic = 0;
}

int MemImgBytesPerPixel(const MEMIMG* image) {
    return image->block != nullptr && image->block->format != nullptr ? image->block->format->bytes_per_pixel : 0;
}

void FillMemImgRectRaw(MEMIMG* image, const RECT* rect, std::uint32_t value) {
    if (!IsMemImgValid(image)) return;
    // Without a rectangle the whole view is filled; either way the area is clipped to the view.
    RECT area = rect != nullptr ? *rect : RECT{0, 0, image->width, image->height};
    const RECT bounds{0, 0, image->width, image->height};
    ClipRectToRect(&area, &bounds);
    if (IsRectEmpty(area)) return;
    const int bytes_per_pixel = MemImgBytesPerPixel(image);
    // Three-byte formats are left untouched.
    if (bytes_per_pixel != 1 && bytes_per_pixel != 2 && bytes_per_pixel != 4) return;
    const std::ptrdiff_t pitch = image->block->pitch;
    // One pixel's bytes repeated over a 64-byte pattern; every row starts on a pixel, so
    // each row is whole patterns and a tail taken from the pattern's start.
    std::uint8_t pattern[64];
    for (int i = 0; i < 64; i += bytes_per_pixel) std::memcpy(pattern + i, &value, static_cast<std::size_t>(bytes_per_pixel));
    bool one_byte = true;
    for (int i = 1; i < bytes_per_pixel; ++i) one_byte = one_byte && pattern[i] == pattern[0];
    std::ptrdiff_t row_bytes = static_cast<std::ptrdiff_t>(area.right - area.left) * bytes_per_pixel;
    std::uint8_t* first = image->pixels + static_cast<std::ptrdiff_t>(area.top) * pitch +
                          static_cast<std::ptrdiff_t>(area.left) * bytes_per_pixel;
    LONG rows = area.bottom - area.top;
    // Rows merge only when a row of the area covers the full pitch. For example, 104 two-byte
    // pixels at pitch 208 are filled as one run of 208 x rows.
    if (row_bytes == pitch) {
        // Gap-free rows are one run.
        row_bytes *= rows;
        rows = 1;
    }
    for (LONG y = 0; y < rows; ++y) {
        std::uint8_t* at = first + static_cast<std::ptrdiff_t>(y) * pitch;
        if (one_byte) {
            std::memset(at, pattern[0], static_cast<std::size_t>(row_bytes));
            continue;
        }
        // For example, 100 four-byte pixels are 400 bytes: six 64-byte copies and a 16-byte tail.
        std::ptrdiff_t left = row_bytes;
        for (; left >= 64; left -= 64, at += 64) std::memcpy(at, pattern, 64);
        std::memcpy(at, pattern, static_cast<std::size_t>(left));
    }
}

const ColorFormat* GetMemImgColorFormat(int kind, int alpha_flag, int palette_flag) {
    // Built on first request and kept for the program's life, so every block of a slot points at
    // the same record.
    static ColorFormat formats[10];
    static bool built[10];
    const int slot = FormatSlot(kind, alpha_flag, palette_flag);
    if (slot < 0) return nullptr;
    if (!built[slot]) {
        ColorFormat& format = formats[slot];
        if (slot < 8) {
            const FormatRow row = FormatRowOf(slot);
            BuildColorFormat(&format, row.depth, row.red, row.green, row.blue, row.alpha);
        } else {
            // Single-channel kinds get all four masks equal and zero shifts. Kind 2 is 8 bits in 1
            // byte and kind 3 is 16 bits in 2 bytes.
            std::memset(&format, 0, sizeof(format));
            const bool wide = slot == 9;
            const std::uint32_t mask = wide ? 0xFFFFu : 0xFFu;
            const std::uint8_t width = wide ? 16 : 8;
            format.bit_depth = wide ? 16 : 8;
            format.bytes_per_pixel = wide ? 2 : 1;
            format.red_width = format.green_width = format.blue_width = format.alpha_width = width;
            format.red_mask = format.green_mask = format.blue_mask = format.alpha_mask = mask;
        }
        built[slot] = true;
    }
    return &formats[slot];
}

const DDPIXELFORMAT* GetMemImgPixelFormat(int kind, int alpha_flag, int palette_flag) {
    static DDPIXELFORMAT formats[10];
    static bool built[10];
    const int slot = FormatSlot(kind, alpha_flag, palette_flag);
    if (slot < 0) return nullptr;
    if (!built[slot]) {
        DDPIXELFORMAT& format = formats[slot];
        if (slot < 8) {
            const FormatRow row = FormatRowOf(slot);
            MakeRgbPixelFormat(&format, row.depth, row.red, row.green, row.blue, row.alpha);
        } else {
            // For slots 8 and 9, only the bit count and the four masks are set; every other field
            // stays zero.
            std::memset(&format, 0, sizeof(format));
            const std::uint32_t mask = slot == 9 ? 0xFFFFu : 0xFFu;
            format.dwRGBBitCount = slot == 9 ? 16 : 8;
            format.dwRBitMask = format.dwGBitMask = format.dwBBitMask = format.dwRGBAlphaBitMask = mask;
        }
        built[slot] = true;
    }
    return &formats[slot];
}

MemImgDibHeader DescribeMemImgAsDib(const MEMIMG& image) {
    const ColorFormat* format = image.block->format;
    MemImgDibHeader info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    // Measuring the width in pixels from the pitch makes each DIB row span the padding. For
    // example, pitch 208 at 2 bytes per pixel gives 104.
    info.header.biWidth = image.block->pitch / format->bytes_per_pixel;
    // A negative height makes the DIB top-down, matching the block's row order.
    info.header.biHeight = -image.height;
    info.header.biPlanes = 1;
    info.header.biBitCount = format->bit_depth;
    info.header.biCompression = BI_BITFIELDS;
    info.masks[0] = format->red_mask;
    info.masks[1] = format->green_mask;
    info.masks[2] = format->blue_mask;
    return info;
}
