// DIB sections: the pixels drawn into a section land in the DIB's own layout (depth,
// masks, colour table, row order, padded rows) at the address handed back; headers the
// section cannot take are refused; a negative source width mirrors rows exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi.h"

namespace {

// A header with room for 256 colour entries (or the three masks).
struct DibWithTable {
    // The colour table sits straight after the header, so the struct can be passed wherever a
    // BITMAPINFO is expected; for BI_BITFIELDS the red, green and blue masks go in table[0],
    // table[1] and table[2].
    BITMAPINFOHEADER header;
    std::uint32_t table[256];
    BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// The value-initialised struct leaves every other header field and every table entry zero, so
// biClrUsed is 0 and a BI_BITFIELDS header has empty masks until a caller fills them.
DibWithTable MakeHeader(int width, int height, int bit_count, DWORD compression) {
    DibWithTable dib{};
    dib.header.biSize = sizeof(BITMAPINFOHEADER);
    dib.header.biWidth = width;
    dib.header.biHeight = height;
    dib.header.biPlanes = 1;
    dib.header.biBitCount = static_cast<WORD>(bit_count);
    dib.header.biCompression = compression;
    return dib;
}

// A 3 x 2 top-down 24-bit picture (rows of 12 bytes) of the six colours below.
constexpr std::uint32_t kColours[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x808080, 0x102030}};

// Each pixel is written low byte first, so its bytes in memory are blue, green, red (0xFF0000
// becomes 00 00 FF). The three bytes after each row's nine colour bytes keep 0xEE, so any padding
// copied into a section would show up.
std::vector<std::uint8_t> SourceBits() {
    std::vector<std::uint8_t> bits(24, 0xEE);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            std::uint8_t* at = bits.data() + y * 12 + x * 3;
            at[0] = static_cast<std::uint8_t>(kColours[y][x]);
            at[1] = static_cast<std::uint8_t>(kColours[y][x] >> 8);
            at[2] = static_cast<std::uint8_t>(kColours[y][x] >> 16);
        }
    }
    return bits;
}

// Builds a value from 1 to 4 bytes, low byte first: bytes 0x06 0x11 give 0x1106.
std::uint32_t ReadLittle(const std::uint8_t* at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return value;
}

TEST(DibSectionTest, DrawnPixelsLandInTheSectionLayout) {
    struct Case {
        int bit_count;
        DWORD compression;
        std::uint32_t masks[3];
        int height;  // positive: bottom-up section
        int row_bytes;
        // The six colours as the section stores them, top row first.
        std::uint32_t raw[2][3];
    };
    // 16-bit R5G6B5: 0x808080 keeps the high bits (0x8410), 0x102030 -> (2, 8, 6).
    const Case cases[] = {
        {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, -2, 8, {{0xF800, 0x07E0, 0x001F}, {0xFFFF, 0x8410, 0x1106}}},
        {16, BI_RGB, {0, 0, 0}, 2, 8, {{0x7C00, 0x03E0, 0x001F}, {0x7FFF, 0x4210, 0x0886}}},
        {24, BI_RGB, {0, 0, 0}, -2, 12, {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x808080, 0x102030}}},
        {24, BI_RGB, {0, 0, 0}, 2, 12, {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x808080, 0x102030}}},
        {32, BI_RGB, {0, 0, 0}, -2, 12, {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x808080, 0x102030}}},
        {32, BI_BITFIELDS, {0x0000FF, 0x00FF00, 0xFF0000}, 2, 12,
         {{0x0000FF, 0x00FF00, 0xFF0000}, {0xFFFFFF, 0x808080, 0x302010}}},
    };
    DibWithTable source = MakeHeader(3, -2, 24, BI_RGB);
    const std::vector<std::uint8_t> source_bits = SourceBits();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bit_count << " bits, compression " << c.compression << ", height "
                                        << c.height);
        DibWithTable dib = MakeHeader(3, c.height, c.bit_count, c.compression);
        // For BI_RGB cases this copies zeros over a table that is already zero, so one path serves
        // both compressions.
        std::memcpy(dib.table, c.masks, sizeof c.masks);
        // A non-null placeholder, so the check below shows that the call really stored an address.
        void* bits = reinterpret_cast<void*>(1);
        const HDC dc = CreateCompatibleDC(nullptr);
        const HBITMAP section = CreateDIBSection(dc, dib.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(section, nullptr);
        ASSERT_NE(bits, nullptr);
        auto* memory = static_cast<std::uint8_t*>(bits);
        // A new section's memory is expected to be zero across both rows, padding included.
        const std::vector<std::uint8_t> zero(static_cast<std::size_t>(c.row_bytes) * 2, 0);
        EXPECT_EQ(std::memcmp(memory, zero.data(), zero.size()), 0);

        // Drawing into the DC reaches the section's memory only while the section is selected; the
        // previous bitmap is kept so it can be put back before the DC is deleted.
        const HBITMAP previous = SelectObject(dc, section);
        ASSERT_NE(previous, nullptr);
        EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 3, 2, 0, 0, 0, 2, source_bits.data(), source.info(), DIB_RGB_COLORS),
                  2);
        // Deleting a selected section fails and leaves it alive, which the memory reads below rely
        // on.
        EXPECT_EQ(DeleteObject(section), FALSE);  // still selected
        SelectObject(dc, previous);
        DeleteDC(dc);

        // Bytes per pixel: 2, 3 or 4, so a 16-bit row holds 6 colour bytes and 2 of padding, and a
        // 24-bit row holds 9 and 3.
        const int bytes = c.bit_count / 8;
        for (int y = 0; y < 2; ++y) {
            // A bottom-up section holds its bottom row first in memory.
            const int memory_row = c.height > 0 ? 1 - y : y;
            const std::uint8_t* row = memory + memory_row * c.row_bytes;
            for (int x = 0; x < 3; ++x) {
                std::uint32_t value = ReadLittle(row + x * bytes, bytes);
                // 32-bit BI_RGB stores blue, green and red in the low three bytes only, so the top
                // byte is not compared.
                if (c.bit_count == 32 && c.compression == BI_RGB) value &= 0xFFFFFF;
                EXPECT_EQ(value, c.raw[y][x]) << "x " << x << " y " << y;
            }
            // The source's 0xEE padding must not reach the section; for 32 bits the loop is empty
            // because rows have no padding.
            for (int i = 3 * bytes; i < c.row_bytes; ++i) EXPECT_EQ(row[i], 0) << "padding byte " << i;
        }
        // Once deselected, the same section deletes cleanly.
        EXPECT_EQ(DeleteObject(section), TRUE);
    }
}

TEST(DibSectionTest, PaletteSectionKeepsIndicesAndBlitsOut) {
    // Entries 1 and 3 are the same colour: an index drawn from a DIB with the same
    // table stays the index it was, not the first entry of that colour.
    DibWithTable dib = MakeHeader(5, -2, 8, BI_RGB);
    // Table entries are stored as blue, green, red, reserved, so 0x00112233 has red 0x11 and blue
    // 0x33.
    dib.table[1] = 0x00112233;
    dib.table[2] = 0x00445566;
    dib.table[3] = 0x00112233;
    void* bits = nullptr;
    const HBITMAP section = CreateDIBSection(nullptr, dib.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(bits, nullptr);
    // Rows are 8 bytes: five indices and then three bytes of 9 as padding. Source and section
    // share one table, so each index keeps its colour.
    const std::uint8_t source_bits[16] = {3, 1, 2, 0, 3, 9, 9, 9, 2, 2, 3, 1, 0, 9, 9, 9};
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP previous = SelectObject(dc, section);
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 5, 2, 0, 0, 0, 2, source_bits, dib.info(), DIB_RGB_COLORS), 2);
    const auto* memory = static_cast<const std::uint8_t*>(bits);
    // Index 3 stays 3 instead of becoming 1, and the padding stays 0 instead of taking the
    // source's 9s.
    const std::uint8_t expected[16] = {3, 1, 2, 0, 3, 0, 0, 0, 2, 2, 3, 1, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(memory, expected, sizeof expected), 0);

    // BitBlt reads the section through its colour table.
    DibWithTable out = MakeHeader(2, -1, 32, BI_RGB);
    void* out_bits = nullptr;
    const HBITMAP target = CreateDIBSection(nullptr, out.info(), DIB_RGB_COLORS, &out_bits, nullptr, 0);
    ASSERT_NE(target, nullptr);
    const HDC out_dc = CreateCompatibleDC(nullptr);
    const HBITMAP out_previous = SelectObject(out_dc, target);
    // Reads the two pixels from (1, 1) in the palette section, indices 2 and 3, and writes their
    // table colours into the 32-bit target.
    EXPECT_EQ(BitBlt(out_dc, 0, 0, 2, 1, dc, 1, 1, SRCCOPY), TRUE);
    const std::uint32_t* words = static_cast<const std::uint32_t*>(out_bits);
    // The 32-bit BI_RGB layout matches a table entry's byte order, so each word equals the entry
    // it came from.
    EXPECT_EQ(words[0], 0x00445566u);
    EXPECT_EQ(words[1], 0x00112233u);

    // Both sections are deselected before deletion so that DeleteObject can return TRUE.
    SelectObject(out_dc, out_previous);
    DeleteDC(out_dc);
    SelectObject(dc, previous);
    DeleteDC(dc);
    EXPECT_EQ(DeleteObject(target), TRUE);
    EXPECT_EQ(DeleteObject(section), TRUE);
}

TEST(DibSectionTest, RefusesWhatItCannotHold) {
    struct Case {
        const char* what;
        DibWithTable dib;
        UINT usage;
        bool mapping;
    };
    DibWithTable overlapping = MakeHeader(4, 4, 16, BI_BITFIELDS);
    overlapping.table[0] = 0xF800;
    // 0x0FE0 shares bit 0x0800 with the red mask 0xF800.
    overlapping.table[1] = 0x0FE0;
    overlapping.table[2] = 0x001F;
    DibWithTable too_wide_mask = MakeHeader(4, 4, 16, BI_BITFIELDS);
    // Bits above 0xFFFF cannot exist in a 16-bit pixel.
    too_wide_mask.table[0] = 0xFF0000;
    too_wide_mask.table[1] = 0x00FF00;
    too_wide_mask.table[2] = 0x0000FF;
    DibWithTable no_mask = MakeHeader(4, 4, 32, BI_BITFIELDS);
    no_mask.table[0] = 0xFF0000;
    // table[2] stays zero, so blue has no bits.
    no_mask.table[1] = 0x00FF00;
    DibWithTable many_colours = MakeHeader(4, 4, 8, BI_RGB);
    // One entry more than the 256 that an 8-bit table can hold.
    many_colours.header.biClrUsed = 257;
    DibWithTable small_header = MakeHeader(4, 4, 24, BI_RGB);
    // 12 is smaller than sizeof(BITMAPINFOHEADER).
    small_header.header.biSize = 12;
    DibWithTable two_planes = MakeHeader(4, 4, 24, BI_RGB);
    two_planes.header.biPlanes = 2;
    const Case cases[] = {
        {"width 0", MakeHeader(0, 4, 24, BI_RGB), DIB_RGB_COLORS, false},
        {"negative width", MakeHeader(-4, 4, 24, BI_RGB), DIB_RGB_COLORS, false},
        {"height 0", MakeHeader(4, 0, 24, BI_RGB), DIB_RGB_COLORS, false},
        {"lowest height", MakeHeader(4, INT32_MIN, 24, BI_RGB), DIB_RGB_COLORS, false},
        {"4 bits", MakeHeader(4, 4, 4, BI_RGB), DIB_RGB_COLORS, false},
        {"run-length", MakeHeader(4, 4, 8, BI_RLE8), DIB_RGB_COLORS, false},
        {"24-bit bit fields", MakeHeader(4, 4, 24, BI_BITFIELDS), DIB_RGB_COLORS, false},
        {"overlapping masks", overlapping, DIB_RGB_COLORS, false},
        {"mask wider than the pixel", too_wide_mask, DIB_RGB_COLORS, false},
        {"empty mask", no_mask, DIB_RGB_COLORS, false},
        {"257 colours", many_colours, DIB_RGB_COLORS, false},
        {"core header", small_header, DIB_RGB_COLORS, false},
        {"two planes", two_planes, DIB_RGB_COLORS, false},
        {"row past 32 bits", MakeHeader(0x7FFFFFFF, 1, 32, BI_RGB), DIB_RGB_COLORS, false},
        {"too many bytes", MakeHeader(0x10000, -0x10000, 32, BI_RGB), DIB_RGB_COLORS, false},
        {"palette indices", MakeHeader(4, 4, 8, BI_RGB), 1, false},
        {"file mapping", MakeHeader(4, 4, 24, BI_RGB), DIB_RGB_COLORS, true},
    };
    // Each case is copied, so info() points into the copy's own header and table.
    for (Case c : cases) {
        void* bits = reinterpret_cast<void*>(1);
        // The copy's address is only a non-null handle, used to ask for memory from a mapping.
        const HANDLE mapping = c.mapping ? reinterpret_cast<HANDLE>(&c) : nullptr;
        EXPECT_EQ(CreateDIBSection(nullptr, c.dib.info(), c.usage, &bits, mapping, 0), nullptr) << c.what;
        // On refusal the call stores null over the placeholder.
        EXPECT_EQ(bits, nullptr) << c.what;
    }
    // A null header is refused even with no pointer to write the address to.
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

TEST(DibSectionTest, NegativeWidthsMirrorEveryColumn) {
    // Source: bottom-up 3 x 2 24-bit; from the last column with width -3 every row comes
    // out reversed, the edge columns included. A negative destination width does the same.
    DibWithTable source = MakeHeader(3, 2, 24, BI_RGB);
    // With a positive height the source's first 12-byte row is its bottom row, kColours[0].
    std::vector<std::uint8_t> source_bits = SourceBits();  // memory row 0 is the bottom row here
    DibWithTable dib = MakeHeader(3, -2, 32, BI_RGB);
    struct Case {
        int x, width, source_x, source_width;
    };
    // The first case reads from the last source column leftwards; the second writes from the last
    // destination column leftwards. Both should give the same picture.
    const Case cases[] = {{0, 3, 2, -3}, {2, -3, 0, 3}};
    for (const Case& c : cases) {
        void* bits = nullptr;
        // Each case gets a new section, so nothing carries over from the previous case.
        const HBITMAP section = CreateDIBSection(nullptr, dib.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(section, nullptr);
        const HDC dc = CreateCompatibleDC(nullptr);
        const HBITMAP previous = SelectObject(dc, section);
        // The result is the number of scan lines drawn, 2.
        EXPECT_EQ(StretchDIBits(dc, c.x, 0, c.width, 2, c.source_x, 0, c.source_width, 2, source_bits.data(),
                                source.info(), DIB_RGB_COLORS, SRCCOPY),
                  2);
        SelectObject(dc, previous);
        DeleteDC(dc);
        const auto* words = static_cast<const std::uint32_t*>(bits);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                // Section row y (top-down) is the source's memory row 1 - y.
                EXPECT_EQ(words[y * 3 + x] & 0xFFFFFF, kColours[1 - y][2 - x])
                    << "case x " << c.x << ", pixel " << x << ", " << y;
            }
        }
        // The section was deselected above, so deletion succeeds.
        EXPECT_EQ(DeleteObject(section), TRUE);
    }
}

}  // namespace
