// Makes the test movies, decodes Theora files the plain way, and decodes first frames as
// FFmpeg plays them, for comparison.
#include "tests/movie/movie_fixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}
#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

// Writes a page as it lies in the stream, its header bytes and then its body, so pages appended
// one after another form an Ogg byte sequence in order.
void AppendPage(std::vector<std::uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Counts the bits needed to hold v: Ilog(0) is 0, Ilog(1) is 1, Ilog(4) is 3 and Ilog(64) is 7;
// EncodeTheora uses it as the key-frame granule shift.
int Ilog(unsigned v) {
    int r = 0;
    while (v) {
        ++r;
        v >>= 1;
    }
    return r;
}

// A mono Vorbis encoder writing into an Ogg stream of its own; Start must come before Feed, and
// End releases the libvorbis and libogg states in the reverse order of their setup.
struct VorbisTrack {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    // Samples fed so far; it carries the tone's phase from one Feed call to the next, so the sine
    // has no jump where one call's samples meet the next.
    std::int64_t samples = 0;

    // Start puts the identification header alone into out, as a beginning-of-stream page, and the
    // comment and codebook headers into later_headers, so a caller can place every stream's first
    // page before any secondary header.
    void Start(std::vector<std::uint8_t>& out, std::vector<std::uint8_t>& later_headers) {
        vorbis_info_init(&info);
        // One channel at 8000 samples a second, variable bit rate at quality 0.1; a refusal throws
        // rather than going on with a half-set encoder.
        if (vorbis_encode_init_vbr(&info, 1, 8000, 0.1f) != 0) throw std::runtime_error("vorbis init");
        vorbis_comment_init(&comment);
        vorbis_analysis_init(&dsp, &info);
        vorbis_block_init(&dsp, &block);
        // The serial number differs from the one EncodeTheora gives its Theora stream, as both
        // streams share one file.
        ogg_stream_init(&stream, 0x5151);
        ogg_packet id, com, code;
        vorbis_analysis_headerout(&dsp, &comment, &id, &com, &code);
        ogg_stream_packetin(&stream, &id);
        ogg_page page;
        while (ogg_stream_flush(&stream, &page)) AppendPage(out, page);
        // The two remaining headers are flushed together into later_headers, so they do not wait
        // for the first data page.
        ogg_stream_packetin(&stream, &com);
        ogg_stream_packetin(&stream, &code);
        while (ogg_stream_flush(&stream, &page)) AppendPage(later_headers, page);
    }
    // Adds `count` samples of a tone and writes what pages are ready.
    void Feed(std::vector<std::uint8_t>& out, int count, bool last, bool flush = false) {
        // A count of zero adds no samples, which lets Feed be called only to end the stream or to
        // push out pages.
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, count);
            // Only channel 0 is written, as the encoder has one channel; the tone advances 0.05
            // radians a sample at a fifth of full scale.
            for (int i = 0; i < count; ++i) buffer[0][i] = 0.2f * std::sin(0.05f * static_cast<float>(samples + i));
            vorbis_analysis_wrote(&dsp, count);
            samples += count;
        }
        // Writing zero samples marks the end of the input, so the encoder gives out its final
        // blocks and the last page closes the stream.
        if (last) vorbis_analysis_wrote(&dsp, 0);
        ogg_packet packet;
        ogg_page page;
        // Each block ready for analysis is encoded and its packets pass through the bit-rate
        // manager into the stream before any page is taken out.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) ogg_stream_packetin(&stream, &packet);
        }
        // pageout gives only full pages and holds back the rest; flush forces out a partial page,
        // used at the end and when a page per picture is asked for, so no tail is left unwritten.
        while (last || flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
            AppendPage(out, page);
        }
    }
    void End() {
        ogg_stream_clear(&stream);
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
};

// Fills planes with picture k of a fixture, its bytes kept in store, which therefore must outlive
// any use of the planes; the pattern shifts with k so each picture differs from the one before.
void FillPicture(const TheoraFixture& f, int k, th_ycbcr_buffer planes, std::vector<std::uint8_t>& store) {
    // pixel_format 3 keeps full chroma width and 0 halves chroma height: at 48x32 with format 0
    // the chroma planes are 24x16 and store holds 1536 + 2 * 384 = 2304 bytes.
    const int cw = f.pixel_format == 3 ? f.coded_width : f.coded_width / 2;
    const int ch = f.pixel_format == 0 ? f.coded_height / 2 : f.coded_height;
    store.assign(static_cast<std::size_t>(f.coded_width * f.coded_height + 2 * cw * ch), 0);
    std::uint8_t* y = store.data();
    std::uint8_t* cb = y + f.coded_width * f.coded_height;
    std::uint8_t* cr = cb + cw * ch;
    for (int r = 0; r < f.coded_height; ++r) {
        for (int c = 0; c < f.coded_width; ++c) {
            // Luma moves 9 steps a picture and stays within 16..235, the modulus being 220.
            y[r * f.coded_width + c] = static_cast<std::uint8_t>(16 + ((c * 3 + r * 2 + k * 9) % 220));
        }
    }
    for (int r = 0; r < ch; ++r) {
        for (int c = 0; c < cw; ++c) {
            // Both chroma planes stay within 40..215; Cb varies by column and Cr by row.
            cb[r * cw + c] = static_cast<std::uint8_t>(40 + ((c * 5 + k * 13) % 176));
            cr[r * cw + c] = static_cast<std::uint8_t>(40 + ((r * 7 + k * 5) % 176));
        }
    }
    // The right half of the coded picture becomes a grey ramp with neutral chroma; AlphaMovieArgb
    // later reads it back as the alpha of the matching left-half pixel.
    if (f.alpha_ramp_right_half) {
        const int half = f.coded_width / 2;
        for (int r = 0; r < f.coded_height; ++r) {
            for (int c = half; c < f.coded_width; ++c) {
                // The ramp runs from 16 at the half's first column to 235 at its last: with width
                // 64, half is 32 and column 63 gives 16 + 31 * 219 / 31 = 235.
                y[r * f.coded_width + c] = static_cast<std::uint8_t>(16 + (c - half) * 219 / (half - 1));
            }
        }
        for (int r = 0; r < ch; ++r) {
            // Only chroma columns from cw / 2 on are set, those lying under the right half of the
            // luma.
            for (int c = cw / 2; c < cw; ++c) cb[r * cw + c] = cr[r * cw + c] = 128;
        }
    }
    // Each plane's stride equals its width, since store packs the rows with no padding.
    planes[0] = th_img_plane{f.coded_width, f.coded_height, f.coded_width, y};
    planes[1] = th_img_plane{cw, ch, cw, cb};
    planes[2] = th_img_plane{cw, ch, cw, cr};
}

// Encodes a fixture into an Ogg Theora file, with a Vorbis stream interleaved picture by picture
// when with_vorbis is set; with headers_only it stops after the header pages and encodes no
// pictures.
std::vector<std::uint8_t> EncodeTheora(const TheoraFixture& f, bool headers_only) {
    th_info info;
    th_info_init(&info);
    info.frame_width = static_cast<ogg_uint32_t>(f.coded_width);
    info.frame_height = static_cast<ogg_uint32_t>(f.coded_height);
    info.pic_width = static_cast<ogg_uint32_t>(f.picture_width);
    info.pic_height = static_cast<ogg_uint32_t>(f.picture_height);
    info.pic_x = static_cast<ogg_uint32_t>(f.picture_x);
    info.pic_y = static_cast<ogg_uint32_t>(f.picture_y);
    info.fps_numerator = f.fps_numerator;
    info.fps_denominator = f.fps_denominator;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    // Fixture pixel format 2 selects 4:2:2, 3 selects 4:4:4 and any other value 4:2:0.
    info.pixel_fmt = f.pixel_format == 2 ? TH_PF_422 : f.pixel_format == 3 ? TH_PF_444 : TH_PF_420;
    info.quality = 40;
    info.target_bitrate = 0;
    // The granule shift leaves room for the key-frame interval: an interval of 64 gives a shift of
    // 7, so counts up to 127 pictures since the last key frame fit.
    info.keyframe_granule_shift = Ilog(static_cast<unsigned>(f.keyframe_interval));
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    if (encoder == nullptr) throw std::runtime_error("theora encoder");
    ogg_uint32_t interval = static_cast<ogg_uint32_t>(f.keyframe_interval);
    // Forcing the frequency makes key frames come at the fixture's interval.
    th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &interval, sizeof interval);

    std::vector<std::uint8_t> out;
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x1234);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    ogg_page page;
    std::vector<std::uint8_t> later_headers;
    // Identification header alone on the first page, then the other streams' first pages.
    if (th_encode_flushheader(encoder, &comment, &packet) <= 0) throw std::runtime_error("theora header");
    ogg_stream_packetin(&stream, &packet);
    while (ogg_stream_flush(&stream, &page)) AppendPage(out, page);
    VorbisTrack vorbis;
    std::vector<std::uint8_t> vorbis_headers;
    // Vorbis's beginning-of-stream page follows Theora's and precedes either stream's secondary
    // headers, as Ogg needs all first pages at the front.
    if (f.with_vorbis) vorbis.Start(out, vorbis_headers);
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) ogg_stream_packetin(&stream, &packet);
    while (ogg_stream_flush(&stream, &page)) AppendPage(out, page);
    // The Vorbis comment and codebook pages come after Theora's remaining header pages.
    out.insert(out.end(), vorbis_headers.begin(), vorbis_headers.end());
    th_comment_clear(&comment);

    if (!headers_only) {
        std::vector<std::uint8_t> store;
        for (int k = 0; k < f.frames; ++k) {
            th_ycbcr_buffer planes;
            FillPicture(f, k, planes, store);
            if (th_encode_ycbcr_in(encoder, planes) != 0) throw std::runtime_error("theora frame");
            // The last picture's packetout call passes the end flag, so its final packet closes
            // the Theora stream.
            while (th_encode_packetout(encoder, k == f.frames - 1, &packet) > 0) {
                ogg_stream_packetin(&stream, &packet);
                // Three page layouts: a page for each packet, pages flushed once they reach
                // page_fill bytes, or full pages as libogg chooses.
                if (f.page_per_packet) {
                    while (ogg_stream_flush(&stream, &page)) AppendPage(out, page);
                } else if (f.page_fill > 0) {
                    while (ogg_stream_flush_fill(&stream, &page, f.page_fill)) AppendPage(out, page);
                } else {
                    while (ogg_stream_pageout(&stream, &page)) AppendPage(out, page);
                }
            }
            // Each picture brings 8000 * fps_denominator / fps_numerator samples of sound, 320 at
            // 25/1; the remainder of the division is dropped.
            if (f.with_vorbis) vorbis.Feed(out, 8000 * static_cast<int>(f.fps_denominator) /
                                                    static_cast<int>(f.fps_numerator),
                                          false, f.vorbis_page_per_frame);
        }
        while (ogg_stream_flush(&stream, &page)) AppendPage(out, page);
        // The Vorbis stream is ended after Theora's last pages, so its final pages close the file.
        if (f.with_vorbis) vorbis.Feed(out, 0, true);
    }
    if (f.with_vorbis) vorbis.End();
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    return out;
}

}  // namespace

// A fixture whose 40x30 picture sits at offset 4,2 in a 48x32 coded frame: it reaches the bottom
// edge (2 + 30 = 32) and leaves 4 columns free on the right.
TheoraFixture CroppedTheoraFixture(int frames) {
    TheoraFixture f;
    f.coded_width = 48;
    f.coded_height = 32;
    f.picture_width = 40;
    f.picture_height = 30;
    f.picture_x = 4;
    f.picture_y = 2;
    f.frames = frames;
    return f;
}

// One 16x16 macroblock, picture and coded frame alike, over two pictures.
TheoraFixture TinyTheoraFixture() {
    TheoraFixture f;
    f.coded_width = f.picture_width = 16;
    f.coded_height = f.picture_height = 16;
    f.frames = 2;
    return f;
}

std::vector<std::uint8_t> MakeTheoraFile(const TheoraFixture& fixture) { return EncodeTheora(fixture, false); }
std::vector<std::uint8_t> MakeTheoraHeadersOnly(const TheoraFixture& fixture) { return EncodeTheora(fixture, true); }

// Rewrites the sizes in a Theora file's identification header and sets the first page's checksum
// again, so a reader accepts the page with its changed sizes.
std::vector<std::uint8_t> WithTheoraFrameSize(std::vector<std::uint8_t> file, int width, int height, int picture_width,
                                              int picture_height) {
    // The identification header is the first page's only packet: after its 7-byte name and
    // 3 version bytes come the frame's width and height in macroblocks (16 bits each), the
    // picture's width and height (24 bits each) and its x and y offsets (8 bits each), all
    // most significant byte first.
    const std::size_t header_len = 27 + file.at(26);
    // An Ogg page header is 27 fixed bytes followed by one lacing byte per segment, their count at
    // byte 26, so the body starts at 27 plus that count.
    std::uint8_t* body = &file.at(header_len);
    // put writes value into `bytes` bytes, most significant first: put(14, 40, 3) writes 0, 0, 40.
    const auto put = [&](int at, unsigned value, int bytes) {
        for (int i = 0; i < bytes; ++i) body[at + i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
    };
    // Sizes in macroblocks drop any remainder: both 64 and 70 give 4.
    put(10, static_cast<unsigned>(width / 16), 2);
    put(12, static_cast<unsigned>(height / 16), 2);
    // A picture size of zero or less makes the picture fill the frame.
    put(14, static_cast<unsigned>(picture_width > 0 ? picture_width : width), 3);
    put(17, static_cast<unsigned>(picture_height > 0 ? picture_height : height), 3);
    put(20, 0, 1);
    put(21, 0, 1);
    long body_len = 0;
    // The body length is the sum of the lacing values.
    for (std::size_t i = 0; i < file.at(26); ++i) body_len += file.at(27 + i);
    ogg_page page{file.data(), static_cast<long>(header_len), body, body_len};
    // The checksum is computed over the header and body as they now stand.
    ogg_page_checksum_set(&page);
    return file;
}

namespace {

// Lets `change` change the body of the first page whose body starts with `name` (a header
// packet's type byte and codec name), then makes that page's checksum right again.
template <typename Change>
void ChangeFirstPageOf(std::vector<std::uint8_t>& file, const char* name, std::size_t name_bytes, Change change) {
    // at walks from page start to page start, each page spanning its header and its lacing-summed
    // body.
    std::size_t at = 0;
    // The walk stops when fewer than 27 bytes remain; at() throws std::out_of_range if a page's
    // lacing or body runs past the end of the file.
    while (at + 27 <= file.size()) {
        const std::size_t header_len = 27 + file.at(at + 26);
        long body_len = 0;
        for (std::size_t i = 0; i < file.at(at + 26); ++i) body_len += file.at(at + 27 + i);
        std::uint8_t* body = &file.at(at + header_len);
        // A body shorter than the name never matches.
        if (static_cast<std::size_t>(body_len) >= name_bytes && std::memcmp(body, name, name_bytes) == 0) {
            change(body);
            ogg_page page{&file.at(at), static_cast<long>(header_len), body, body_len};
            ogg_page_checksum_set(&page);
            // Only the first matching page is changed.
            return;
        }
        at += header_len + static_cast<std::size_t>(body_len);
    }
    throw std::runtime_error("no such header page");
}

}  // namespace

// Sets the minor version byte of the Theora identification header to 3, leaving major and revision
// as encoded, and returns the changed copy.
std::vector<std::uint8_t> WithTheoraVersionForMediaPlayer(std::vector<std::uint8_t> file) {
    // After the 7-byte name come the major, minor and revision version bytes.
    ChangeFirstPageOf(file, "\x80theora", 7, [](std::uint8_t* body) { body[8] = 3; });
    return file;
}

std::vector<std::uint8_t> WithVorbisRate(std::vector<std::uint8_t> file, std::uint32_t rate) {
    // After the 7-byte name come the version (32 bits) and the channel count (8 bits), then
    // the rate, least significant byte first.
    ChangeFirstPageOf(file, "\x01vorbis", 7, [rate](std::uint8_t* body) {
        // The four rate bytes start at body offset 12: a rate of 44100 (0xAC44) becomes 0x44,
        // 0xAC, 0x00, 0x00.
        for (int i = 0; i < 4; ++i) body[12 + i] = static_cast<std::uint8_t>(rate >> (8 * i));
    });
    return file;
}

// A Vorbis-only Ogg file of 4000 samples, half a second at the encoder's 8000 a second; with no
// other stream the secondary headers follow the first page directly.
std::vector<std::uint8_t> MakeVorbisOnlyFile() {
    std::vector<std::uint8_t> out, headers;
    VorbisTrack vorbis;
    vorbis.Start(out, headers);
    out.insert(out.end(), headers.begin(), headers.end());
    vorbis.Feed(out, 4000, false);
    vorbis.Feed(out, 0, true);
    vorbis.End();
    return out;
}

namespace {
// Clamps to 0..255 before narrowing, so -3 gives 0 and 300 gives 255.
std::uint8_t ClampByte(std::int64_t v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
}  // namespace

// Decodes the first Theora stream in the file with libtheora alone and turns each picture's
// visible region into four bytes a pixel (blue, green, red, then 255), giving the sizes and a
// key-frame flag per picture.
ReferenceFrames DecodeTheoraReference(const std::vector<std::uint8_t>& file) {
    ReferenceFrames result;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The whole file goes into the sync state at once, so every page is available to pageout with
    // no further reads.
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
    std::memcpy(buffer, file.data(), file.size());
    ogg_sync_wrote(&sync, static_cast<long>(file.size()));
    th_info info;
    th_info_init(&info);
    th_comment comment;
    th_comment_init(&comment);
    th_setup_info* setup = nullptr;
    ogg_stream_state stream;
    bool have_stream = false;
    int serial = -1;
    th_dec_ctx* decoder = nullptr;
    ogg_page page;
    ogg_packet packet;
    // Pages are taken in file order; until a Theora stream is found only beginning-of-stream pages
    // are looked at.
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!have_stream) {
            if (!ogg_page_bos(&page)) continue;
            ogg_stream_state probe;
            ogg_stream_init(&probe, ogg_page_serialno(&page));
            ogg_stream_pagein(&probe, &page);
            // A stream counts as Theora when its first packet is taken as a header; its probe
            // state then moves into stream, and every other stream's probe is cleared.
            if (ogg_stream_packetout(&probe, &packet) == 1 && th_decode_headerin(&info, &comment, &setup, &packet) > 0) {
                stream = probe;
                have_stream = true;
                serial = ogg_page_serialno(&page);
            } else {
                ogg_stream_clear(&probe);
            }
            continue;
        }
        // Pages of every other stream, such as a Vorbis track, are passed over.
        if (ogg_page_serialno(&page) != serial) continue;
        ogg_stream_pagein(&stream, &page);
        while (ogg_stream_packetout(&stream, &packet) == 1) {
            // Headers are read until th_decode_headerin returns 0, which it does at the first
            // picture packet; the decoder is made then, and that same packet falls through to be
            // decoded.
            if (decoder == nullptr) {
                const int h = th_decode_headerin(&info, &comment, &setup, &packet);
                if (h > 0) continue;
                decoder = th_decode_alloc(&info, setup);
                result.width = static_cast<int>(info.pic_width);
                result.height = static_cast<int>(info.pic_height);
                // A negative result other than "not a Theora header" ends reading the packets of
                // this page.
                if (h < 0 && h != TH_ENOTFORMAT) break;
            }
            // Header packets have the top bit of their first byte set; any that come once the
            // decoder exists are not pictures.
            if (packet.bytes > 0 && (packet.packet[0] & 0x80)) continue;  // a header
            result.key_frames.push_back(th_packet_iskeyframe(&packet) == 1 ? 1 : 0);
            ogg_int64_t granule = 0;
            th_decode_packetin(decoder, &packet, &granule);
            th_ycbcr_buffer planes;
            th_decode_ycbcr_out(decoder, planes);
            std::vector<std::uint8_t> frame(static_cast<std::size_t>(result.width * result.height * 4));
            // Subsampling is read from the plane sizes: both shifts 1 for 4:2:0, only the
            // horizontal one for 4:2:2, neither for 4:4:4.
            const int xs = planes[0].width / planes[1].width == 2 ? 1 : 0;
            const int ys = planes[0].height / planes[1].height == 2 ? 1 : 0;
            for (int r = 0; r < result.height; ++r) {
                for (int c = 0; c < result.width; ++c) {
                    // Picture coordinates are moved by the picture's offset into the coded frame,
                    // so a cropped fixture is read from its 4,2 offset on.
                    const int px = c + static_cast<int>(info.pic_x), py = r + static_cast<int>(info.pic_y);
                    const int Y = planes[0].data[py * planes[0].stride + px];
                    const int Cb = planes[1].data[(py >> ys) * planes[1].stride + (px >> xs)];
                    const int Cr = planes[2].data[(py >> ys) * planes[2].stride + (px >> xs)];
                    std::uint8_t* o = &frame[static_cast<std::size_t>((r * result.width + c) * 4)];
                    // Only 4:2:0 takes the integer formula; the other layouts take the float one,
                    // whose results the cast truncates toward zero before clamping.
                    if (xs && ys) {
                        // Fixed point in 1/16384, each sum divided with truncation.
                        const std::int64_t y = 19070LL * (Y - 16);
                        // Channel 0 takes the Cb term and channel 2 the Cr term, giving blue,
                        // green, red in the order AlphaMovieArgb reads them.
                        o[0] = ClampByte((y + 33062LL * (Cb - 128)) / 16384);
                        o[1] = ClampByte((y - 6406LL * (Cb - 128) - 13320LL * (Cr - 128) + 1024) / 16384);
                        o[2] = ClampByte((y + 26148LL * (Cr - 128)) / 16384);
                    } else {
                        const float yy = static_cast<float>(Y - 16) * 1.164f;
                        const float cb = static_cast<float>(Cb - 128), cr = static_cast<float>(Cr - 128);
                        o[0] = ClampByte(static_cast<std::int64_t>(yy + cb * 2.018f));
                        o[1] = ClampByte(static_cast<std::int64_t>(yy - cb * 0.391f - cr * 0.813f));
                        o[2] = ClampByte(static_cast<std::int64_t>(yy + cr * 1.596f));
                    }
                    o[3] = 255;
                }
            }
            result.frames.push_back(std::move(frame));
        }
    }
    if (decoder != nullptr) th_decode_free(decoder);
    th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    if (have_stream) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return result;
}

// Gives pixel x,y of reference picture k as alpha, red, green, blue from the top byte down: colour
// from the pixel itself and alpha from the red byte of the pixel width / 2 columns to its right;
// with width 64, x = 3 takes its alpha from column 35. at() throws for a picture or pixel out of
// range.
std::uint32_t AlphaMovieArgb(const ReferenceFrames& reference, int k, int x, int y) {
    const std::vector<std::uint8_t>& frame = reference.frames.at(static_cast<std::size_t>(k));
    const std::uint8_t* colour = &frame.at(static_cast<std::size_t>((y * reference.width + x) * 4));
    const std::uint8_t* alpha = &frame.at(static_cast<std::size_t>((y * reference.width + x + reference.width / 2) * 4));
    return static_cast<std::uint32_t>(alpha[2]) << 24 | static_cast<std::uint32_t>(colour[2]) << 16 |
           static_cast<std::uint32_t>(colour[1]) << 8 | colour[0];
}

// The coded width is also the picture width and the height is 32, so the returned reference has 6
// pictures of width x 32 with the ramp in their right half.
ReferenceFrames WriteAlphaRampMovie(const std::string& path, int width) {
    TheoraFixture f;
    f.coded_width = f.picture_width = width;
    f.coded_height = f.picture_height = 32;
    f.frames = 6;
    f.alpha_ramp_right_half = true;
    const std::vector<std::uint8_t> bytes = MakeTheoraFile(f);
    WriteFileBytes(path, bytes);
    return DecodeTheoraReference(bytes);
}

// Each component stays within 30..229 and steps with k; frame 1 is red 70, green 150, blue 155.
void FfmpegFrameColour(int k, int* red, int* green, int* blue) {
    *red = (k * 40) % 200 + 30;
    *green = (k * 70 + 50) % 200 + 30;
    *blue = (k * 25 + 100) % 200 + 30;
}

namespace {

// Fills a YUV 4:2:0 frame of the frame's size with frame k's flat colour (FfmpegFrameColour),
// made writable first.
void FillFlatFrame(AVFrame* frame, int k) {
    // The encoder may still hold the frame's previous buffer, so the frame is made writable before
    // it is filled.
    av_frame_make_writable(frame);
    int r, g, b;
    FfmpegFrameColour(k, &r, &g, &b);
    // Integer RGB to YUV with C++ truncation toward zero: frame 0 (30, 80, 130) gives Y 77, U 157
    // and V 104, the V sum -6372 / 256 truncating to -24.
    const int Y = (66 * r + 129 * g + 25 * b + 128) / 256 + 16;
    const int U = (-38 * r - 74 * g + 112 * b + 128) / 256 + 128;
    const int V = (112 * r - 94 * g - 18 * b + 128) / 256 + 128;
    // Rows are set one by one because linesize can exceed the width.
    for (int y = 0; y < frame->height; ++y) std::memset(frame->data[0] + y * frame->linesize[0], Y, frame->width);
    // Chroma planes are filled at half width and half height, which fits 4:2:0 frames only.
    for (int y = 0; y < frame->height / 2; ++y) {
        std::memset(frame->data[1] + y * frame->linesize[1], U, frame->width / 2);
        std::memset(frame->data[2] + y * frame->linesize[2], V, frame->width / 2);
    }
}

// Fills a planar YUV frame (4:2:0, 4:2:2 or 4:4:4, of any size) with frame k's pattern:
// luma and colour that change from column to column and row to row, except the last two
// columns, which are white.
void FillPatternFrame(AVFrame* frame, int k) {
    av_frame_make_writable(frame);
    const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    // Chroma sizes round up, so a width of 33 at 4:2:0 has 17 chroma columns.
    const int chroma_width = AV_CEIL_RSHIFT(frame->width, layout->log2_chroma_w);
    const int chroma_height = AV_CEIL_RSHIFT(frame->height, layout->log2_chroma_h);
    const int white_from = frame->width - 2;
    for (int y = 0; y < frame->height; ++y) {
        std::uint8_t* row = frame->data[0] + y * frame->linesize[0];
        for (int x = 0; x < frame->width; ++x) {
            // Luma runs within 16..215 outside the white columns, which are 235.
            row[x] = static_cast<std::uint8_t>(x >= white_from ? 235 : 16 + (x * 5 + y * 3 + k * 13) % 200);
        }
    }
    for (int y = 0; y < chroma_height; ++y) {
        std::uint8_t* u = frame->data[1] + y * frame->linesize[1];
        std::uint8_t* v = frame->data[2] + y * frame->linesize[2];
        for (int x = 0; x < chroma_width; ++x) {
            // A chroma column turns neutral once the luma columns it covers reach the white ones:
            // at 4:2:0 with width 64 (white from 62) column 31, covering 62 and 63, is neutral and
            // column 30 is not; at 4:4:4 columns 62 and 63 are.
            const bool white = (x + 1) << layout->log2_chroma_w > white_from;
            u[x] = static_cast<std::uint8_t>(white ? 128 : 88 + (x * 3 + y * 7 + k * 5) % 80);
            v[x] = static_cast<std::uint8_t>(white ? 128 : 88 + (x * 11 + y * 2 + k * 9) % 80);
        }
    }
}

// Fills an audio frame of the encoder's sample format with samples first..first+n-1.
void FillSoundFrame(AVFrame* frame, std::int64_t first) {
    // first carries the ramp across frames, so consecutive frames give consecutive track samples.
    const int n = frame->nb_samples;
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < 2; ++c) {
            const int v = FfmpegSoundSample(first + i, c);
            // Interleaved formats hold both channels in plane 0, planar ones a plane per channel;
            // floats are the integers divided by 32768, and any other format leaves the frame as
            // it was.
            switch (frame->format) {
                case AV_SAMPLE_FMT_S16: reinterpret_cast<std::int16_t*>(frame->data[0])[2 * i + c] = static_cast<std::int16_t>(v); break;
                case AV_SAMPLE_FMT_S16P: reinterpret_cast<std::int16_t*>(frame->data[c])[i] = static_cast<std::int16_t>(v); break;
                case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(frame->data[0])[2 * i + c] = v / 32768.0f; break;
                case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(frame->data[c])[i] = v / 32768.0f; break;
                default: break;
            }
        }
    }
}


// Makes a temporary file for a movie being written, its name in `path` (a buffer holding
// the pattern "/tmp/vomur_movie_XXXXXX"). False when none could be made.
bool MakeTempMovieFile(char* path) {
    // mkstemp replaces the six X in path in place, so path then names the created file; its
    // descriptor is closed because FFmpeg opens the file again by name.
    const int fd = mkstemp(path);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// The bytes of the movie written at `path` when `ok` (none otherwise); the file is removed.
std::vector<std::uint8_t> TakeMovieFile(const char* path, bool ok) {
    std::vector<std::uint8_t> bytes;
    if (ok) {
        // The whole file is read into bytes.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The file is removed whether or not it was read.
    std::remove(path);
    return bytes;
}

// The fixtures' picture encoder, not yet opened: width x height YUV 4:2:0 (or the format
// given), `fps` a second,
// a key frame every fourth, no B-frames, with the global header `format` asks for.
AVCodecContext* NewPictureEncoder(const AVCodec* codec, int width, int height, int fps, const AVFormatContext* format,
                                  AVPixelFormat pixel_format = AV_PIX_FMT_YUV420P) {
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = width;
    ctx->height = height;
    // A time base of 1/fps makes each picture's pts its index.
    ctx->time_base = AVRational{1, fps};
    ctx->framerate = AVRational{fps, 1};
    ctx->pix_fmt = pixel_format;
    // A key frame every fourth picture; without B-frames the encoder does not reorder pictures.
    ctx->gop_size = 4;
    ctx->max_b_frames = 0;
    ctx->bit_rate = 400000;
    // Motion JPEG takes the limited-range pictures made here only when told that the file
    // need not be a strict JFIF one; it marks them, and its decoder reads them back so.
    if (codec->id == AV_CODEC_ID_MJPEG) ctx->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    // Containers that want codec headers once, in the stream parameters, get them in the encoder's
    // extradata rather than in its key frames.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return ctx;
}

// A picture of the encoder's size and format to fill; null when its buffer is not made.
AVFrame* NewPicture(const AVCodecContext* ctx) {
    // The frame takes format and size from the encoder; on failure av_frame_free sets frame to
    // null, which is what callers test.
    AVFrame* frame = av_frame_alloc();
    frame->format = ctx->pix_fmt;
    frame->width = ctx->width;
    frame->height = ctx->height;
    if (av_frame_get_buffer(frame, 0) < 0) av_frame_free(&frame);
    return frame;
}

// Encodes `count` pictures with the opened `ctx` (picture k the flat colour of k) and hands
// each packet to `take`, its times in the encoder's time base. False when a picture is
// refused.
template <typename Take>
bool EncodePictures(AVCodecContext* ctx, int count, Take take) {
    // A picture that could not be made sets ok false before the loop, yet the encoder is still
    // flushed below.
    AVFrame* frame = NewPicture(ctx);
    AVPacket* packet = av_packet_alloc();
    bool ok = frame != nullptr;
    // drain hands out each packet ready; take must reference or copy any packet it keeps, as the
    // packet is unreferenced right after.
    const auto drain = [&] {
        while (avcodec_receive_packet(ctx, packet) == 0) {
            take(packet);
            av_packet_unref(packet);
        }
    };
    for (int k = 0; ok && k < count; ++k) {
        FillFlatFrame(frame, k);
        frame->pts = k;
        ok = avcodec_send_frame(ctx, frame) >= 0;
        drain();
    }
    // Sending null starts the flush, and the second drain collects what the encoder held back.
    avcodec_send_frame(ctx, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    return ok;
}
}  // namespace

// A sawtooth of period 20000 samples from -10000 to 9999 on the left, negated on the right: sample
// 25000 is -5000 left and 5000 right.
int FfmpegSoundSample(std::int64_t i, int channel) {
    const int left = static_cast<int>(i % 20000) - 10000;
    return channel == 0 ? left : -left;
}

namespace {

// The pictures of a file MakeFfmpegFile writes: their pixel format, and what fills frame k.
struct PictureSource {
    AVPixelFormat pixel_format;
    // Writes picture k into a frame of the source's pixel format at the encoder's size.
    void (*fill)(AVFrame* frame, int k);
};

// Declared ahead of the two makers below, which call it; its definition follows them.
std::vector<std::uint8_t> WriteFfmpegFile(const char* container, const char* codec_name, int width, int height,
                                          int frames, int fps, const char* sound_codec_name, int sound_ms,
                                          PictureSource pictures);

}  // namespace

// Flat-colour 4:2:0 pictures; a null sound_codec_name gives no track, and sound_ms below zero a
// track as long as the pictures.
std::vector<std::uint8_t> MakeFfmpegFile(const char* container, const char* codec_name, int width, int height,
                                         int frames, int fps, const char* sound_codec_name, int sound_ms) {
    return WriteFfmpegFile(container, codec_name, width, height, frames, fps, sound_codec_name, sound_ms,
                           PictureSource{AV_PIX_FMT_YUV420P, FillFlatFrame});
}

// Pattern pictures at 25 a second with no sound; pixel_format is an AVPixelFormat value passed as
// an int.
std::vector<std::uint8_t> MakeFfmpegPatternFile(const char* container, const char* codec, int width, int height,
                                                int frames, int pixel_format) {
    return WriteFfmpegFile(container, codec, width, height, frames, 25, nullptr, -1,
                           PictureSource{static_cast<AVPixelFormat>(pixel_format), FillPatternFrame});
}

namespace {

std::vector<std::uint8_t> WriteFfmpegFile(const char* container, const char* codec_name, int width, int height,
                                          int frames, int fps, const char* sound_codec_name, int sound_ms,
                                          PictureSource pictures) {
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_encoder_by_name(codec_name);
    // An encoder missing from this build gives an empty vector, which the tests take as a skip.
    if (codec == nullptr) return {};
    const AVCodec* sound_codec = nullptr;
    if (sound_codec_name != nullptr) {
        sound_codec = avcodec_find_encoder_by_name(sound_codec_name);
        if (sound_codec == nullptr) return {};
    }
    char path[] = "/tmp/vomur_movie_XXXXXX";
    if (!MakeTempMovieFile(path)) return {};
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, container, path) < 0) return {};
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* ctx = NewPictureEncoder(codec, width, height, fps, format, pictures.pixel_format);
    // The stream's parameters are copied from the opened encoder so they carry any extradata it
    // made.
    bool ok = avcodec_open2(ctx, codec, nullptr) == 0 && avcodec_parameters_from_context(stream->codecpar, ctx) >= 0;
    // This time base is only asked for; the muxer may replace it when the header is written, so
    // each packet is rescaled as it is written.
    stream->time_base = ctx->time_base;
    // The sound track: 44.1 kHz stereo of FfmpegSoundSample.
    AVStream* sound_stream = nullptr;
    AVCodecContext* sound = nullptr;
    if (ok && sound_codec != nullptr) {
        sound_stream = avformat_new_stream(format, nullptr);
        sound = avcodec_alloc_context3(sound_codec);
        sound->sample_rate = 44100;
        // The first sample format the encoder lists, or 16-bit interleaved when it lists none.
        sound->sample_fmt = sound_codec->sample_fmts != nullptr ? sound_codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&sound->ch_layout, &stereo);
        sound->time_base = AVRational{1, 44100};
        sound->bit_rate = 128000;
        if (format->oformat->flags & AVFMT_GLOBALHEADER) sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(sound, sound_codec, nullptr) == 0 &&
             avcodec_parameters_from_context(sound_stream->codecpar, sound) >= 0;
        sound_stream->time_base = sound->time_base;
    }
    // The header is written only after both streams are set up, so it states both.
    ok = ok && avio_open(&format->pb, path, AVIO_FLAG_WRITE) >= 0 && avformat_write_header(format, nullptr) >= 0;
    AVFrame* frame = NewPicture(ctx);
    AVPacket* packet = av_packet_alloc();
    ok = ok && frame != nullptr;
    // drain moves each packet from its encoder's time base into its stream's, as fixed at
    // avformat_write_header, and hands it to the interleaving writer, which takes its data and
    // leaves the packet blank for the next receive.
    auto drain = [&](AVCodecContext* from, AVStream* to) {
        while (avcodec_receive_packet(from, packet) == 0) {
            // A packet with no duration is given one tick of the encoder's time base.
            if (packet->duration == 0) packet->duration = 1;
            av_packet_rescale_ts(packet, from->time_base, to->time_base);
            packet->stream_index = to->index;
            av_interleaved_write_frame(format, packet);
        }
    };
    // Sound samples written so far, and all there are.
    std::int64_t sound_done = 0;
    // Track length in samples: 125 pictures at 25 a second with no sound_ms is 5000 ms, 220500
    // samples; sound_ms 1000 gives 44100.
    const std::int64_t sound_total =
        (sound_ms >= 0 ? static_cast<std::int64_t>(sound_ms) : static_cast<std::int64_t>(frames) * 1000 / fps) * 44100 / 1000;
    AVFrame* sound_frame = av_frame_alloc();
    auto write_sound_until = [&](std::int64_t until) {
        if (sound == nullptr) return;
        // An encoder without a fixed frame size is given frames of 1024 samples.
        const int size = sound->frame_size > 0 ? sound->frame_size : 1024;
        // Whole frames are sent, so written sound may pass until by up to a frame; with a
        // fixed-size encoder that takes no short frame, the last frame carries ramp samples past
        // sound_total.
        while (ok && sound_done < until && sound_done < sound_total) {
            av_frame_unref(sound_frame);
            sound_frame->format = sound->sample_fmt;
            av_channel_layout_copy(&sound_frame->ch_layout, &sound->ch_layout);
            sound_frame->sample_rate = 44100;
            const std::int64_t left = sound_total - sound_done;
            // Encoders with a fixed frame size take a short last frame only when they say so.
            sound_frame->nb_samples =
                left < size && (sound->frame_size == 0 ||
                                (sound_codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0 ||
                                (sound_codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0)
                    ? static_cast<int>(left)
                    : size;
            if (av_frame_get_buffer(sound_frame, 0) < 0) {
                ok = false;
                return;
            }
            FillSoundFrame(sound_frame, sound_done);
            // pts counts samples, matching the 1/44100 time base.
            sound_frame->pts = sound_done;
            sound_done += sound_frame->nb_samples;
            if (avcodec_send_frame(sound, sound_frame) < 0) ok = false;
            drain(sound, sound_stream);
        }
    };
    for (int k = 0; ok && k < frames; ++k) {
        // Before picture k the sound is written up to that picture's time, 1764 samples a picture
        // at 25 a second, so the muxer gets both streams in near time order.
        write_sound_until(static_cast<std::int64_t>(k) * 44100 / fps);
        pictures.fill(frame, k);
        frame->pts = k;
        if (avcodec_send_frame(ctx, frame) < 0) ok = false;
        drain(ctx, stream);
    }
    // Whatever of the track is left after the last picture goes out before the encoders are
    // flushed.
    write_sound_until(sound_total);
    avcodec_send_frame(ctx, nullptr);
    drain(ctx, stream);
    if (sound != nullptr) {
        avcodec_send_frame(sound, nullptr);
        drain(sound, sound_stream);
    }
    // The trailer is written only on success; TakeMovieFile then gives no bytes when ok is false.
    if (ok) av_write_trailer(format);
    av_packet_free(&packet);
    av_frame_free(&frame);
    av_frame_free(&sound_frame);
    avcodec_free_context(&ctx);
    avcodec_free_context(&sound);
    if (format->pb != nullptr) avio_closep(&format->pb);
    avformat_free_context(format);
    return TakeMovieFile(path, ok);
}

}  // namespace

// Decodes the first picture of a file's best video stream with FFmpeg and converts it to BGRA at
// the same size; on any failure the result holds no frames.
ReferenceFrames DecodeFfmpegFirstFrame(const std::string& path) {
    av_log_set_level(AV_LOG_QUIET);
    ReferenceFrames reference;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return reference;
    const AVCodec* decoder = nullptr;
    int index = -1;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    }
    AVCodecContext* ctx = nullptr;
    if (index >= 0 && decoder != nullptr) {
        ctx = avcodec_alloc_context3(decoder);
        if (avcodec_parameters_to_context(ctx, format->streams[index]->codecpar) < 0 ||
            avcodec_open2(ctx, decoder, nullptr) < 0) {
            avcodec_free_context(&ctx);
        }
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool got = false;
    // A frame is asked for first, and a packet read only when the decoder wants more input.
    while (ctx != nullptr) {
        const int received = avcodec_receive_frame(ctx, frame);
        if (received == 0) got = true;
        // A frame, the end of the stream or an error all leave the loop; only EAGAIN goes on
        // reading.
        if (received != AVERROR(EAGAIN)) break;
        if (av_read_frame(format, packet) < 0) {
            // At the end of the file a null packet puts the decoder into draining, so the next
            // receive gives a held frame or AVERROR_EOF.
            avcodec_send_packet(ctx, nullptr);
            continue;
        }
        // Packets of other streams are dropped unread.
        if (packet->stream_index == index) avcodec_send_packet(ctx, packet);
        av_packet_unref(packet);
    }
    AVFrame* bgra = av_frame_alloc();
    if (got) {
        bgra->format = AV_PIX_FMT_BGRA;
        bgra->width = frame->width;
        bgra->height = frame->height;
        // The scaler only converts the pixel format, keeping the size.
        SwsContext* scaler =
            sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                           frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (scaler != nullptr && av_frame_get_buffer(bgra, 0) >= 0 &&
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, bgra->data, bgra->linesize) ==
                frame->height) {
            reference.width = frame->width;
            reference.height = frame->height;
            std::vector<std::uint8_t> pixels;
            // Rows are copied without linesize padding, width * 4 bytes each, the layout
            // DecodeTheoraReference gives.
            for (int y = 0; y < frame->height; ++y) {
                const std::uint8_t* row = bgra->data[0] + static_cast<std::ptrdiff_t>(y) * bgra->linesize[0];
                pixels.insert(pixels.end(), row, row + static_cast<std::ptrdiff_t>(frame->width) * 4);
            }
            reference.frames.push_back(std::move(pixels));
            reference.key_frames.push_back(1);
        }
        sws_freeContext(scaler);
    }
    av_frame_free(&bgra);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    avformat_close_input(&format);
    return reference;
}

// A Matroska file with mpeg4 pictures and one PCM packet holding every sample, so one sound frame
// spans the whole track.
std::vector<std::uint8_t> MakeOnePacketSoundFile(int rate, int samples, int frames) {
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_encoder_by_name("mpeg4");
    if (codec == nullptr) return {};
    char path[] = "/tmp/vomur_movie_XXXXXX";
    if (!MakeTempMovieFile(path)) return {};
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "matroska", path) < 0) return {};
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* ctx = NewPictureEncoder(codec, 64, 48, 25, format);
    bool ok = avcodec_open2(ctx, codec, nullptr) == 0 && avcodec_parameters_from_context(stream->codecpar, ctx) >= 0;
    stream->time_base = ctx->time_base;
    // The sound track's parameters are set as a demuxer would find them; its one packet is
    // written as it is, with no encoder.
    AVStream* sound = avformat_new_stream(format, nullptr);
    sound->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    // Stereo 16-bit little-endian, so one sample frame takes block_align 4 bytes (2 channels times
    // 2 bytes).
    sound->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
    sound->codecpar->sample_rate = rate;
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&sound->codecpar->ch_layout, &stereo);
    sound->codecpar->bits_per_coded_sample = 16;
    sound->codecpar->block_align = 4;
    sound->time_base = AVRational{1, rate};
    ok = ok && avio_open(&format->pb, path, AVIO_FLAG_WRITE) >= 0 && avformat_write_header(format, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    // The packet holds samples * 4 bytes: 5 * 44100 samples make 882000 bytes, 250000 samples make
    // 1,000,000.
    ok = ok && av_new_packet(packet, samples * 4) == 0;
    if (ok) {
        auto* pcm = reinterpret_cast<std::int16_t*>(packet->data);
        for (int i = 0; i < samples; ++i) {
            // Interleaved left and right, the ramp of FfmpegSoundSample from sample 0.
            for (int c = 0; c < 2; ++c) pcm[2 * i + c] = static_cast<std::int16_t>(FfmpegSoundSample(i, c));
        }
        packet->pts = packet->dts = 0;
        packet->duration = samples;
        packet->stream_index = sound->index;
        // From 1/rate into the stream's time base as the muxer fixed it.
        av_packet_rescale_ts(packet, AVRational{1, rate}, sound->time_base);
        // The sound is written before any picture; the interleaving writer holds it until picture
        // packets catch up.
        ok = av_interleaved_write_frame(format, packet) >= 0;
    }
    av_packet_free(&packet);
    // The pictures go through the same interleaving writer, each rescaled from the encoder's time
    // base.
    ok = ok && EncodePictures(ctx, frames, [&](AVPacket* picture) {
             av_packet_rescale_ts(picture, ctx->time_base, stream->time_base);
             picture->stream_index = stream->index;
             av_interleaved_write_frame(format, picture);
         });
    if (ok) av_write_trailer(format);
    avcodec_free_context(&ctx);
    if (format->pb != nullptr) avio_closep(&format->pb);
    avformat_free_context(format);
    return TakeMovieFile(path, ok);
}

namespace {

// Fills an audio frame of its own sample format and channels with samples
// first..first+n-1 of a sine of `tone` Hz at `rate`, half of full scale, alike in every
// channel. False for a sample format it does not fill.
bool FillSineFrame(AVFrame* frame, std::int64_t first, int tone, int rate) {
    const int channels = frame->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format)) != 0;
    const AVSampleFormat packed = av_get_packed_sample_fmt(static_cast<AVSampleFormat>(frame->format));
    // Planar formats count as their interleaved kind here, so S16P is filled as S16; any format
    // but 16-bit, 32-bit or float is refused.
    if (packed != AV_SAMPLE_FMT_S16 && packed != AV_SAMPLE_FMT_S32 && packed != AV_SAMPLE_FMT_FLT) return false;
    for (int i = 0; i < frame->nb_samples; ++i) {
        // Taking (first + i) mod rate keeps the argument small; with a whole-number tone the sine
        // repeats every rate samples, so the phase is unchanged: 441 Hz at 44100 repeats every 100
        // samples.
        const double phase = 2 * M_PI * static_cast<double>(tone) * static_cast<double>((first + i) % rate) / rate;
        const double v = 0.5 * std::sin(phase);
        for (int c = 0; c < channels; ++c) {
            const std::size_t at = planar ? static_cast<std::size_t>(i) : static_cast<std::size_t>(i * channels + c);
            std::uint8_t* plane = frame->extended_data[planar ? c : 0];
            switch (packed) {
                case AV_SAMPLE_FMT_S16:
                    // Each type is scaled to its full scale, the sine being half of it.
                    reinterpret_cast<std::int16_t*>(plane)[at] = static_cast<std::int16_t>(std::lround(v * 32767));
                    break;
                case AV_SAMPLE_FMT_S32:
                    reinterpret_cast<std::int32_t*>(plane)[at] = static_cast<std::int32_t>(std::lround(v * 2147483647));
                    break;
                default: reinterpret_cast<float*>(plane)[at] = static_cast<float>(v); break;
            }
        }
    }
    return true;
}

// The seven bytes of an ADTS header (AAC LC, no checksum) before `payload` bytes of a frame.
void PutAdtsHeader(std::uint8_t* h, int rate, int channels, int payload) {
    // The rate's index in this list goes into the header; a rate not among the first twelve gets
    // index 12.
    const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    int index = 0;
    while (index < 12 && rates[index] != rate) ++index;
    // The frame length counts the 7 header bytes.
    const int length = 7 + payload;
    h[0] = 0xFF;
    h[1] = 0xF1;
    // Bit 2 of the channel count goes here and its bits 1 and 0 into the next byte.
    h[2] = static_cast<std::uint8_t>(1 << 6 | index << 2 | (channels >> 2 & 1));
    // The length's 13 bits spread over bytes 3 to 5: a payload of 300 gives length 307, byte 4
    // gets 38 (307 >> 3) and byte 5's top bits 3 (307 & 7).
    h[3] = static_cast<std::uint8_t>((channels & 3) << 6 | length >> 11);
    h[4] = static_cast<std::uint8_t>(length >> 3);
    h[5] = static_cast<std::uint8_t>((length & 7) << 5 | 0x1F);
    h[6] = 0xFC;
}

// Packets of one stream of a file being made, their times in microseconds.
struct TimedPackets {
    // Owns its packets; the destructor frees those left, and code removing one frees it before the
    // erase.
    std::vector<AVPacket*> packets;
    ~TimedPackets() {
        for (AVPacket*& p : packets) av_packet_free(&p);
    }
};

// One time base for parts of any rate and for the pictures, so their packets can be shifted and
// compared directly.
constexpr AVRational kMicroseconds{1, 1000000};

// Encodes `part` with an encoder of its own into `out`, its times `start_us` on. False when
// the encoder does not open or take its frames; `header` then holds nothing.
bool EncodeSoundPart(const AVCodec* codec, const SoundPart& part, std::int64_t start_us, bool adts, bool global_header,
                     AVCodecParameters* header, TimedPackets& out) {
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = part.rate;
    // The sample format named by the part, else the encoder's first, else 16-bit interleaved.
    ctx->sample_fmt = part.sample_format != nullptr ? av_get_sample_fmt(part.sample_format)
                      : codec->sample_fmts != nullptr ? codec->sample_fmts[0]
                                                      : AV_SAMPLE_FMT_S16;
    // A channel mask gives an exact layout; without one the default layout for the channel count
    // is used.
    if (part.mask != 0) {
        av_channel_layout_from_mask(&ctx->ch_layout, part.mask);
    } else {
        av_channel_layout_default(&ctx->ch_layout, part.channels);
    }
    ctx->time_base = AVRational{1, part.rate};
    ctx->bit_rate = 64000 * part.channels;
    if (global_header) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // FLAC's parts share one block size: the decoder refuses a block longer than the first
    // part's STREAMINFO allows, and the encoder's own choice grows with the rate.
    if (codec->id == AV_CODEC_ID_FLAC) ctx->frame_size = 4096;
    bool ok = avcodec_open2(ctx, codec, nullptr) == 0;
    // Only the call given a header fills the stream's parameters.
    if (ok && header != nullptr) ok = avcodec_parameters_from_context(header, ctx) >= 0;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    const int size = ctx->frame_size > 0 ? ctx->frame_size : 1024;
    // Samples in the part: 500 ms at 48000 a second is 24000.
    const std::int64_t total = static_cast<std::int64_t>(part.ms) * part.rate / 1000;
    // Without either capability the last frame is full size, padded with the continuing sine, so a
    // part can run past its ms by less than a frame.
    const bool short_last =
        (codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
    const auto drain = [&] {
        while (avcodec_receive_packet(ctx, packet) == 0) {
            // FLAC's encoder ends with an empty packet of its final STREAMINFO: no sound, and
            // no time for the part after it to start behind.
            if (packet->size == 0) {
                av_packet_unref(packet);
                continue;
            }
            AVPacket* kept = av_packet_alloc();
            // With adts each packet is copied behind a header sized for its payload.
            if (adts) {
                av_new_packet(kept, packet->size + 7);
                PutAdtsHeader(kept->data, part.rate, part.channels, packet->size);
                std::memcpy(kept->data + 7, packet->data, static_cast<std::size_t>(packet->size));
            } else {
                av_packet_ref(kept, packet);
                // The encoder's last STREAMINFO would be written over the stated one.
                av_packet_free_side_data(kept);
            }
            // Times move from the part's 1/rate into microseconds after start_us: pts 1024 of a
            // 48000 Hz part starting at 500000 gives 500000 + 21333.
            kept->pts = start_us + av_rescale_q(packet->pts, ctx->time_base, kMicroseconds);
            kept->dts = start_us + av_rescale_q(packet->dts, ctx->time_base, kMicroseconds);
            // A packet without duration is given one frame's length.
            kept->duration =
                av_rescale_q(packet->duration > 0 ? packet->duration : size, ctx->time_base, kMicroseconds);
            out.packets.push_back(kept);
            av_packet_unref(packet);
        }
    };
    for (std::int64_t done = 0; ok && done < total;) {
        av_frame_unref(frame);
        frame->format = ctx->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
        frame->sample_rate = part.rate;
        frame->nb_samples = total - done < size && short_last ? static_cast<int>(total - done) : size;
        // A sample format FillSineFrame does not fill fails the part.
        ok = av_frame_get_buffer(frame, 0) >= 0 && FillSineFrame(frame, done, part.tone, part.rate);
        frame->pts = done;
        done += frame->nb_samples;
        ok = ok && avcodec_send_frame(ctx, frame) >= 0;
        drain();
    }
    avcodec_send_frame(ctx, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return ok;
}

}  // namespace

// Builds a file whose sound is a series of parts, each from its own encoder, joined end to end,
// then damages, joins or removes packets as the movie asks and adds pictures as long as the sound;
// part_starts_us, when given, receives each part's first pts in microseconds.
std::vector<std::uint8_t> MakeSoundPartsFile(const SoundPartsMovie& movie, std::vector<std::int64_t>* part_starts_us) {
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* video_codec = avcodec_find_encoder_by_name(movie.video);
    const AVCodec* sound_codec = avcodec_find_encoder_by_name(movie.sound);
    if (video_codec == nullptr || sound_codec == nullptr || movie.parts.empty()) return {};
    char path[] = "/tmp/vomur_movie_XXXXXX";
    if (!MakeTempMovieFile(path)) return {};
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, movie.container, path) < 0) return {};
    const bool global_header = (format->oformat->flags & AVFMT_GLOBALHEADER) != 0;

    // The sound, part after part.
    AVStream* sound = avformat_new_stream(format, nullptr);
    TimedPackets sound_packets;
    std::int64_t total_ms = 0;
    bool ok = true;
    for (const SoundPart& part : movie.parts) {
        // Index of this part's first packet, so the moves below touch only its packets.
        const std::size_t first = sound_packets.packets.size();
        // A part starts at the total length of those before it; only the first part fills the
        // stream's parameters, so the file states its format.
        ok = ok && EncodeSoundPart(sound_codec, part, total_ms * 1000, movie.adts, global_header,
                                   first == 0 ? sound->codecpar : nullptr, sound_packets);
        // A part's encoder starts a little before its time (its priming): the part is moved
        // to start after the one before it ends.
        if (ok && first > 0 && first < sound_packets.packets.size()) {
            // previous packet dts 490000 with duration 20000 ends at 510000; a new first dts of
            // 480000 gives late 30000 and every packet of the part moves 30000 later, while late
            // of zero or less leaves it.
            const AVPacket* before = sound_packets.packets[first - 1];
            const std::int64_t late = before->dts + before->duration - sound_packets.packets[first]->dts;
            for (std::size_t i = first; late > 0 && i < sound_packets.packets.size(); ++i) {
                sound_packets.packets[i]->pts += late;
                sound_packets.packets[i]->dts += late;
            }
        }
        // shift_ms moves presentation times only; decoding times stay.
        for (std::size_t i = first; i < sound_packets.packets.size(); ++i) {
            sound_packets.packets[i]->pts += std::int64_t{part.shift_ms} * 1000;
        }
        if (part_starts_us != nullptr && first < sound_packets.packets.size()) {
            // The start recorded is after both moves.
            part_starts_us->push_back(sound_packets.packets[first]->pts);
        }
        total_ms += part.ms;
    }
    // The time base asked for is the first part's rate.
    sound->time_base = AVRational{1, movie.parts.front().rate};
    if (ok && movie.stated_channels > 0) {
        av_channel_layout_uninit(&sound->codecpar->ch_layout);
        av_channel_layout_default(&sound->codecpar->ch_layout, movie.stated_channels);
        // STREAMINFO's byte 12 holds the channels less one in its bits 3 to 1.
        if (sound->codecpar->codec_id == AV_CODEC_ID_FLAC && sound->codecpar->extradata_size >= 34) {
            std::uint8_t& b = sound->codecpar->extradata[12];
            // stated 6 writes 5 << 1 = 10 into bits 3 to 1, the mask 0xF1 keeping the other bits.
            b = static_cast<std::uint8_t>((b & 0xF1) | (movie.stated_channels - 1) << 1);
        }
    }
    // Damaged, joined and removed packets, from the last one back, so that the indexes
    // are those of the packets as encoded.
    const auto within = [](int i, int from, int count) { return i >= from && i - from < count; };
    // Walking back means a removal or join never shifts the index of a packet still to be looked
    // at.
    for (int i = static_cast<int>(sound_packets.packets.size()) - 1; ok && i >= 0; --i) {
        AVPacket*& p = sound_packets.packets[static_cast<std::size_t>(i)];
        // Removal comes first: a removed packet is neither damaged nor joined.
        if (within(i, movie.removed_from, movie.removed_count)) {
            av_packet_free(&p);
            sound_packets.packets.erase(sound_packets.packets.begin() + i);
            continue;
        }
        const bool damaged = within(i, movie.damaged_from, movie.damaged_count);
        if (damaged) {
            // The packet is made writable before its first 4 bytes are zeroed; one shorter than 4
            // bytes stops the whole build.
            ok = av_packet_make_writable(p) >= 0 && p->size >= 4;
            if (!ok) break;
            std::memset(p->data, 0, 4);
        }
        // A joined packet appends its bytes and duration to the one before, which keeps its own
        // times; walking back, joined_from 3 with count 2 folds 4 into 3, then 3 into 2, leaving
        // one packet. Packet 0 is never joined.
        if (((damaged && movie.damaged_joined) || within(i, movie.joined_from, movie.joined_count)) && i > 0) {
            AVPacket* before = sound_packets.packets[static_cast<std::size_t>(i - 1)];
            const int size = before->size;
            ok = av_grow_packet(before, p->size) >= 0;
            if (ok) std::memcpy(before->data + size, p->data, static_cast<std::size_t>(p->size));
            before->duration += p->duration;
            av_packet_free(&p);
            sound_packets.packets.erase(sound_packets.packets.begin() + i);
        }
    }
    // The pictures, as long as the sound.
    AVStream* video = avformat_new_stream(format, nullptr);
    AVCodecContext* ctx = NewPictureEncoder(video_codec, 64, 48, 25, format);
    ok = ok && avcodec_open2(ctx, video_codec, nullptr) == 0 &&
         avcodec_parameters_from_context(video->codecpar, ctx) >= 0;
    video->time_base = ctx->time_base;
    TimedPackets video_packets;
    // Pictures at 25 a second for the sound's length: 2000 ms makes 50.
    ok = ok && EncodePictures(ctx, static_cast<int>(total_ms * 25 / 1000), [&](const AVPacket* picture) {
             // Cloned because EncodePictures unreferences each packet after this call.
             AVPacket* kept = av_packet_clone(picture);
             av_packet_rescale_ts(kept, ctx->time_base, kMicroseconds);
             // 40000 microseconds is one picture at 25 a second.
             if (kept->duration == 0) kept->duration = 40000;
             video_packets.packets.push_back(kept);
         });
    avcodec_free_context(&ctx);

    // A program stream gives a time to the first frame that starts in each of its packets
    // only, the others following on from it: with packets removed, each frame starts a
    // packet of its own (as in a file that lost whole packets), so that none takes its time
    // from a frame before the gap.
    if (movie.removed_count > 0 && std::strcmp(movie.container, "mpeg") == 0) format->packet_size = 256;
    // Both streams in the order of their times.
    ok = ok && avio_open(&format->pb, path, AVIO_FLAG_WRITE) >= 0 && avformat_write_header(format, nullptr) >= 0;
    std::size_t next_sound = 0, next_video = 0;
    while (ok && (next_sound < sound_packets.packets.size() || next_video < video_packets.packets.size())) {
        // Sound goes first on equal decoding times, and video is taken once sound runs out or when
        // the next sound packet is later.
        const bool take_sound =
            next_video == video_packets.packets.size() ||
            (next_sound < sound_packets.packets.size() &&
             sound_packets.packets[next_sound]->dts <= video_packets.packets[next_video]->dts);
        AVPacket* p = take_sound ? sound_packets.packets[next_sound++] : video_packets.packets[next_video++];
        AVStream* to = take_sound ? sound : video;
        p->stream_index = to->index;
        // From microseconds into the stream's time base as fixed when the header was written.
        av_packet_rescale_ts(p, kMicroseconds, to->time_base);
        ok = av_interleaved_write_frame(format, p) >= 0;
    }
    // The trailer's result counts too, so a file that failed to close gives no bytes.
    if (ok) ok = av_write_trailer(format) >= 0;
    if (format->pb != nullptr) avio_closep(&format->pb);
    avformat_free_context(format);
    return TakeMovieFile(path, ok);
}

// An existing file is overwritten; a failed open or write is not reported.
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
