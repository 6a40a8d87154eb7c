// Builders of small image files for the reader tests, and the memory-stream helpers.
#include "image_fixtures.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "engine/file/memory_stream.h"

// Writes the low 16 bits of `v`, low byte first, so 0x1234 becomes 0x34 then 0x12; any higher bits
// are dropped.
void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

// Little-endian 32-bit word as two Put16 halves, so 0x11223344 is written 44 33 22 11, the byte
// order of every BMP, TGA, BGRA and DDS field built here.
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Builds the info header first because the file header's offset and size fields depend on its
// length.
Bytes MakeBmp(const BmpSpec& s) {
    Bytes info;
    Put32(info, s.header_size);
    Put32(info, static_cast<std::uint32_t>(s.width));
    Put32(info, static_cast<std::uint32_t>(s.height));
    Put16(info, 1);
    Put16(info, s.bit_count);
    Put32(info, s.compression);
    // The image-size field is the length of the pixel bytes given, not a size worked out from
    // width and height, so a spec can declare a picture far larger than the data it holds.
    Put32(info, static_cast<std::uint32_t>(s.pixels.size()));
    // The horizontal and vertical resolution fields are fixed and play no part in the readers'
    // results.
    Put32(info, 2835);
    Put32(info, 2835);
    Put32(info, s.colors_used);
    Put32(info, 0);
    // At this point `info` is 40 bytes. A header of 52 or more gets four masks (56 bytes) and is
    // then resized to `header_size`: 108 pads with zeros, while 52 cuts off the fourth mask.
    const bool masks_in_header = s.header_size >= 52;
    if (masks_in_header) {
        for (int i = 0; i < 4; ++i) Put32(info, s.masks[i]);
        info.resize(s.header_size, 0);
    } else if (s.compression == 3) {
        for (int i = 0; i < 3; ++i) Put32(info, s.masks[i]);
    }
    // Each 0x00RRGGBB colour becomes a little-endian word, so its bytes come out blue, green, red,
    // 0.
    for (std::uint32_t c : s.table) Put32(info, c);
    // 14 is the file header's length; a 40-byte info header with one colour gives 14 + 44 = 58.
    const std::uint32_t offset = s.offset >= 0 ? static_cast<std::uint32_t>(s.offset) : 14 + static_cast<std::uint32_t>(info.size());
    Bytes out = {'B', 'M'};
    Put32(out, offset + static_cast<std::uint32_t>(s.pixels.size()));
    Put32(out, 0);
    Put32(out, offset);
    out.insert(out.end(), info.begin(), info.end());
    // An explicit offset past the headers is reached by zero fill; an offset inside them is
    // written as given, and the pixels still follow the table.
    if (out.size() < offset) out.resize(offset, 0);
    out.insert(out.end(), s.pixels.begin(), s.pixels.end());
    return out;
}

// 18-byte TGA header, then the id, colour map and data copied verbatim, with no check that they
// match the declared size or type.
Bytes MakeTga(const TgaSpec& s) {
    Bytes out;
    out.push_back(static_cast<unsigned char>(s.id.size()));
    out.push_back(static_cast<unsigned char>(s.map_type));
    out.push_back(static_cast<unsigned char>(s.type));
    Put16(out, s.map_first);
    Put16(out, s.map_length);
    out.push_back(static_cast<unsigned char>(s.map_bits));
    Put16(out, s.x_origin);
    // The y origin is always 0; only the x origin can be set.
    Put16(out, 0);
    Put16(out, s.width);
    Put16(out, s.height);
    out.push_back(static_cast<unsigned char>(s.pixel_depth));
    out.push_back(static_cast<unsigned char>(s.descriptor));
    out.insert(out.end(), s.id.begin(), s.id.end());
    out.insert(out.end(), s.map.begin(), s.map.end());
    out.insert(out.end(), s.data.begin(), s.data.end());
    // The footer's two offsets are zero, followed by the 17-character signature and its NUL: 26
    // bytes in all.
    if (s.footer) {
        Put32(out, 0);
        Put32(out, 0);
        const char* sig = "TRUEVISION-XFILE.";
        out.insert(out.end(), sig, sig + 17);
        out.push_back(0);
    }
    return out;
}

// 16-byte header (tag, depth word, width, height) followed by `data` as given; nothing ties the
// data's length to the size, which lets the limit test declare 9400 x 9400 with no pixels.
Bytes MakeBgra(std::uint32_t depth_word, std::uint32_t width, std::uint32_t height, const Bytes& data) {
    Bytes out = {'B', 'G', 'R', 'A'};
    Put32(out, depth_word);
    Put32(out, width);
    Put32(out, height);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Reads exactly four characters and puts the first in the lowest byte, so that Put32 writes them
// back in their original order.
std::uint32_t FourCcCode(const char* t) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(t[3])) << 24;
}

// 4-byte magic plus a 124-byte header: 28 bytes of size, flags, height, width, pitch, depth and
// mip count, 44 reserved bytes, the 32-byte pixel format and 20 bytes of caps. The data starts at
// offset 128.
Bytes MakeDds(const DdsSpec& s) {
    Bytes out = {'D', 'D', 'S', ' '};
    Put32(out, 124);
    Put32(out, s.flags);
    Put32(out, s.height);
    Put32(out, s.width);
    Put32(out, s.pitch);
    Put32(out, 0);
    Put32(out, 0);
    for (int i = 0; i < 11; ++i) Put32(out, 0);
    // Size of the pixel-format block, which holds its own size, flags, FourCC, bit count and four
    // masks.
    Put32(out, 32);
    Put32(out, s.pf_flags);
    Put32(out, s.four_cc);
    Put32(out, s.bits);
    for (int i = 0; i < 4; ++i) Put32(out, s.masks[i]);
    for (int i = 0; i < 5; ++i) Put32(out, 0);
    out.insert(out.end(), s.data.begin(), s.data.end());
    return out;
}

namespace {

// libpng's write callback; the io pointer is the `out` vector given to png_set_write_fn in
// MakePng.
void PngWriteToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Nothing is buffered outside the vector, so a flush has no work to do.
void PngFlushNothing(png_structp) {}
// libpng's error handler must not return. Aborting means MakePng needs no setjmp, and a malformed
// spec ends the test run with libpng's message on stderr.
[[noreturn]] void PngWriterFailed(png_structp, png_const_charp message) {
    std::fprintf(stderr, "fixture PNG writer: %s\n", message);
    std::abort();
}

}  // namespace

Bytes MakePng(const PngSpec& s) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngWriterFailed, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, PngWriteToVector, PngFlushNothing);
    png_set_IHDR(png, info, s.width, s.height, s.bit_depth, s.color_type,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (std::uint32_t c : s.palette) {
        palette.push_back(png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
    }
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!s.trns.empty()) {
        // For a palette picture the tRNS bytes are alpha values per entry. For the other types
        // they are the chunk's raw big-endian samples: a grey picture needs at least 2 bytes, and
        // a colour picture 6.
        if (s.color_type == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, s.trns.data(), static_cast<int>(s.trns.size()), nullptr);
        } else {
            png_color_16 colour{};
            if (s.color_type == PNG_COLOR_TYPE_GRAY) {
                // For example, trns {0x01, 0x02} gives the grey key 0x0102.
                colour.gray = static_cast<png_uint_16>(s.trns[0] << 8 | s.trns[1]);
            } else {
                colour.red = static_cast<png_uint_16>(s.trns[0] << 8 | s.trns[1]);
                colour.green = static_cast<png_uint_16>(s.trns[2] << 8 | s.trns[3]);
                colour.blue = static_cast<png_uint_16>(s.trns[4] << 8 | s.trns[5]);
            }
            png_set_tRNS(png, info, nullptr, 0, &colour);
        }
    }
    std::vector<png_text> text;
    for (const auto& [keyword, words] : s.text) {
        png_text t{};
        t.compression = PNG_TEXT_COMPRESSION_NONE;
        t.key = const_cast<char*>(keyword.c_str());
        t.text = const_cast<char*>(words.c_str());
        t.text_length = words.size();
        text.push_back(t);
    }
    if (!text.empty()) png_set_text(png, info, text.data(), static_cast<int>(text.size()));
    png_write_info(png, info);
    // Copied because libpng takes non-const row pointers while the spec is const.
    std::vector<Bytes> rows = s.rows;
    std::vector<png_bytep> pointers;
    for (Bytes& r : rows) pointers.push_back(r.data());
    // One row given for a picture of more: every row is that one.
    if (rows.size() == 1) pointers.assign(static_cast<std::size_t>(s.height), rows[0].data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

// Builds a script of exactly `count` scans: the DC band takes top 10 (11 scans), and AC band k
// takes extra/63 plus one more for the first extra%63 bands. That gives 11 + 63 + extra scans. For
// count 74 each AC band gets one scan; for count 100, extra is 26, so bands 1 to 26 get two scans;
// for count 704 every band gets 11.
std::vector<jpeg_scan_info> GreyScanScript(int count) {
    std::vector<jpeg_scan_info> script;
    // One coefficient band [first, last], sent from bit `top` down to bit 0.
    const auto add_band = [&script](int first, int last, int top) {
        for (int bit = top; bit >= 0; --bit) {
            jpeg_scan_info scan{};
            scan.comps_in_scan = 1;
            scan.component_index[0] = 0;
            scan.Ss = first;
            scan.Se = last;
            // The first scan of a band sends its top bits (Ah 0). Each later scan refines one bit,
            // so its Ah is the previous scan's Al (bit + 1).
            scan.Ah = bit == top ? 0 : bit + 1;
            scan.Al = bit;
            script.push_back(scan);
        }
    };
    add_band(0, 0, 10);
    const int extra = count - 11 - 63;
    for (int k = 1; k <= 63; ++k) add_band(k, k, extra / 63 + (k <= extra % 63 ? 1 : 0));
    return script;
}

}  // namespace

Bytes MakeJpeg(const JpegSpec& s) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output with malloc and reports its size; the buffer is copied
    // and released with std::free below.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(s.width);
    cinfo.image_height = static_cast<JDIMENSION>(s.height);
    cinfo.input_components = s.components;
    // Any component count other than 1 or 3 is treated as CMYK.
    cinfo.in_color_space = s.components == 1 ? JCS_GRAYSCALE : s.components == 3 ? JCS_RGB : JCS_CMYK;
    // jpeg_set_defaults derives the file's colour space from in_color_space, so it must come after
    // in_color_space is set.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, s.quality, TRUE);
    if (s.progressive) jpeg_simple_progression(&cinfo);
    // `script` stays alive until the function returns, so the scan_info pointer stays valid
    // through jpeg_finish_compress.
    const std::vector<jpeg_scan_info> script = s.progressive && s.scans != 0 ? GreyScanScript(s.scans)
                                                                              : std::vector<jpeg_scan_info>();
    if (!script.empty()) {
        cinfo.scan_info = script.data();
        cinfo.num_scans = static_cast<int>(script.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    // A copy because JSAMPROW is non-const. `pixels` must hold width x height x components bytes.
    Bytes pixels = s.pixels;
    while (cinfo.next_scanline < cinfo.image_height) {
        // Row n starts at n x width x components; row 2 of a 4-pixel RGB picture starts at byte
        // 24.
        JSAMPROW row = pixels.data() + static_cast<std::size_t>(cinfo.next_scanline) * s.width * s.components;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes FlatJpegOfSize(unsigned width, unsigned height, int components, bool progressive) {
    const auto put_big_endian = [](Bytes& b, unsigned v) {
        b.push_back(static_cast<unsigned char>(v >> 8));
        b.push_back(static_cast<unsigned char>(v));
    };
    const auto count = static_cast<unsigned char>(components);
    // A quantisation table of ones.
    Bytes b = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 67, 0x00};
    b.insert(b.end(), 64, 1);
    // SOF0 for a baseline frame, SOF2 for a progressive one.
    b.insert(b.end(), {0xFF, static_cast<unsigned char>(progressive ? 0xC2 : 0xC0)});
    // Frame length 8 + 3 per component: 17 for colour, 11 for grey.
    put_big_endian(b, 8 + 3 * count);
    b.push_back(8);
    // Height before width, both big-endian; put_big_endian keeps only the low 16 bits, so sizes
    // above 65,535 wrap.
    put_big_endian(b, height);
    put_big_endian(b, width);
    b.push_back(count);
    // Component ids 1 to n, each sampled 1x1 and using quantisation table 0.
    for (unsigned char c = 1; c <= count; ++c) b.insert(b.end(), {c, 0x11, 0x00});
    // DC table 0 and (for the baseline scan) AC table 0, each with one code of one bit, '0',
    // for the symbol 0.
    for (const unsigned char table : {0x00, 0x10}) {
        // The progressive file's only scan is DC-only, so it carries no AC table.
        if (progressive && table == 0x10) break;
        // DHT length 20 = 2 + 1 (class and id) + 16 code-length counts + 1 symbol; the count for
        // length 1 is 1 and the other 15 are zero.
        b.insert(b.end(), {0xFF, 0xC4, 0x00, 20, table, 1});
        b.insert(b.end(), 15, 0);
        b.push_back(0x00);
    }
    b.insert(b.end(), {0xFF, 0xDA});
    // Scan header length 6 + 2 per component; each component names DC table 0 and AC table 0. The
    // three bytes below complete it before EOI. For colour baseline: 2 + 69 + 19 + 44 + 14 + 2 =
    // 150 bytes.
    put_big_endian(b, 6 + 2 * count);
    b.push_back(count);
    for (unsigned char c = 1; c <= count; ++c) b.insert(b.end(), {c, 0x00});
    // The spectral range: the whole block in the baseline scan, the DC coefficient alone in
    // the progressive picture's one scan.
    b.insert(b.end(), {0x00, static_cast<unsigned char>(progressive ? 0x00 : 0x3F), 0x00, 0xFF, 0xD9});
    return b;
}

// The temporary stream is closed at the end of the statement; a file that cannot be opened leaves
// no sign.
void WriteImageFile(const char* path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::size_t WriteBaselineJpeg(const char* path, unsigned width, unsigned height) {
    const Bytes bytes = FlatJpegOfSize(width, height, 3, false);
    WriteImageFile(path, bytes);
    return bytes.size();
}

// Must match MaskedLog's text byte for byte, including the CRLF ending.
std::string GraphPastTheBlockLimitLog(unsigned width, unsigned height) {
    return "T:" + std::to_string(width) + "x" + std::to_string(height) +
           "のグラフィックの画素は一つのブロックの上限268435456バイトを超えます\r\n";
}

// An empty vector's data() may be null, so a string literal's address is passed with length 0.
int ReadImageBytes(GraphImageReader reader, const Bytes& bytes, GraphImage* image) {
    StreamDescriptor d{*GetMemoryStreamFunctions(),
                       OpenMemoryStream(bytes.empty() ? static_cast<const void*>("") : bytes.data(),
                                        static_cast<std::uint32_t>(bytes.size()))};
    // A handle of 0 means the memory stream was not opened, reported as -2 so it differs from a
    // reader's refusal.
    if (d.handle == 0) return -2;
    int result;
    if (reader == nullptr) {
        result = ReadGraphImage(&d, image);
    } else {
        // A single reader gets the rewound stream and zeroed record that the chain would give it.
        // Whatever the result, the caller frees the image.
        d.functions.seek(d.handle, 0, kSeekSet);
        std::memset(image, 0, sizeof *image);
        result = reader(&d, image);
    }
    d.functions.close(d.handle);
    return result;
}

// No bounds check. With pitch 4 and 3 bytes per pixel, (x 2, y 1, b 0) is byte 4 + 6 = 10.
unsigned PixelByte(const GraphImage& image, int x, int y, int b) {
    return static_cast<const unsigned char*>(image.pixels)[static_cast<std::size_t>(y) * image.pitch +
                                                          static_cast<std::size_t>(x) * image.format.bytes_per_pixel + b];
}

// The highest byte index is most significant, so stored bytes 01 02 03 04 read as 0x04030201.
std::uint32_t PixelValue(const GraphImage& image, int x, int y) {
    std::uint32_t v = 0;
    for (int b = image.format.bytes_per_pixel - 1; b >= 0; --b) v = v << 8 | PixelByte(image, x, y, b);
    return v;
}
