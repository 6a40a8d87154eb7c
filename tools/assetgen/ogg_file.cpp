// Ogg Vorbis output of the asset generator: VBR encoding through libvorbisenc, the sound
// handed over 1,024 frames at a time, packets paged with libogg under the caller's stream
// serial number, so the bytes depend on the sound and the settings only. Relies on
// libvorbisenc, libvorbis and libogg.
#include "ogg_file.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>

namespace {

// The serial number WriteOggVorbis gives every file; being fixed, it keeps a file's bytes the same
// from run to run for the same sound and settings.
constexpr int kSerial = 0x54524C47;
// Frames handed to the encoder per call; the last call takes what is left, so 2,500 frames go in
// as 1,024, 1,024 and 452.
constexpr int kBlock = 1024;

// A page is copied out at once, header then body, because it points into the stream state's own
// buffers.
void AppendPage(std::vector<unsigned char>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<unsigned char> EncodeOggVorbis(const std::vector<std::vector<float>>& channels,
                                           const OggVorbisEncoding& encoding) {
    std::vector<unsigned char> out;
    const int count = static_cast<int>(channels.size());
    vorbis_info vi;
    vorbis_info_init(&vi);
    // The channel count is checked before the encoder is set up; vorbis_info is cleared on this
    // path as on the normal one.
    if (count < 1 || count > 8 || vorbis_encode_init_vbr(&vi, count, encoding.rate, encoding.quality) != 0) {
        std::fprintf(stderr, "the Vorbis encoder refuses %d channels at %d Hz and quality %.2f\n", count,
                     encoding.rate, double(encoding.quality));
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, encoding.serial);

    // The three header packets are flushed before any audio goes in, so the first audio packet
    // starts a fresh page.
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) AppendPage(out, page);

    // Every packet the encoder has ready, paged as the settings ask.
    int packets = 0;
    const auto drain = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                // With n packets per page, every nth packet forces a flush: with n = 2, packets 1
                // and 2 share a page and packet 3 starts the next. With 0, pageout lets libogg
                // decide when a page is full.
                if (encoding.packets_per_page > 0) {
                    if (++packets % encoding.packets_per_page != 0) continue;
                    while (ogg_stream_flush(&os, &page) != 0) AppendPage(out, page);
                } else {
                    while (ogg_stream_pageout(&os, &page) != 0) AppendPage(out, page);
                }
            }
        }
    };
    // Frames are cut to the shortest channel: channels of 3,000 and 2,000 samples give 2,000
    // frames. channels[0] exists because count was checked to be at least 1.
    std::size_t total = channels[0].size();
    for (const std::vector<float>& samples : channels) total = std::min(total, samples.size());
    for (std::size_t pos = 0; pos < total;) {
        const std::size_t n = std::min<std::size_t>(kBlock, total - pos);
        float** buffer = vorbis_analysis_buffer(&vd, int(n));
        // Each channel fills its own plane of the encoder's buffer, starting at the same frame
        // `pos`.
        for (int c = 0; c < count; ++c) std::copy_n(channels[size_t(c)].begin() + long(pos), n, buffer[c]);
        vorbis_analysis_wrote(&vd, int(n));
        pos += n;
        // Packets are paged as each block yields them, not all at the end.
        drain();
    }
    // The encoder told that the stream ended; what it has not paged yet goes out.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &page) != 0) AppendPage(out, page);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

bool WriteOggVorbis(const std::string& path, const std::vector<float>& left,
                    const std::vector<float>& right, int rate, float quality) {
    // Two channels, the fixed serial, and 0 packets per page, so libogg chooses where pages end.
    const std::vector<unsigned char> bytes = EncodeOggVorbis({left, right}, {rate, quality, kSerial, 0});
    if (bytes.empty()) {
        std::fprintf(stderr, "assetgen: cannot encode %s\n", path.c_str());
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "assetgen: cannot create %s\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs even after a short fwrite, so the file is always closed; a failed close also
    // makes the write fail.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
    return ok;
}
