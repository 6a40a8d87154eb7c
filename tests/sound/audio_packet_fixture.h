// Ogg Vorbis streams rebuilt packet by packet for the sound tests: a setup header's modes
// replaced (the encoder writes two, of short and of long blocks, one mapping each), the audio
// packets' mode fields widened to match, packets added, and the pages laid out by hand, a page
// beginning at the lacing values the test names, with the granule position of the last packet
// that ends on it. Relies on libogg.
#pragma once

#include <ogg/ogg.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "tests/sound/ogg_fixture.h"
#include "tests/sound/setup_header_fixture.h"
#include "tests/sound/sound_fixture.h"

namespace sound_test {

// A packet of a stream with its granule position (-1: none).
struct StreamPacket {
    Bytes bytes;
    std::int64_t granule = -1;
};

// Every packet of a one-stream file, in order, with the granule position of each that ends a
// page (each of them, in a file paged one packet a page).
inline std::vector<StreamPacket> PacketsOf(const Bytes& file) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
    std::copy(file.begin(), file.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(file.size()));
    ogg_stream_state stream;
    bool started = false;
    std::vector<StreamPacket> packets;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!started) ogg_stream_init(&stream, ogg_page_serialno(&page));
        started = true;
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&stream, &packet) == 1) {
            packets.push_back({Bytes(packet.packet, packet.packet + packet.bytes), packet.granulepos});
        }
    }
    if (started) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return packets;
}

// The bit the setup header's 6-bit mode count (less one) starts at, and its mappings' count,
// the mappings walked for a stream of `channels`; nullopt when it does not parse to there.
struct ModeSection {
    std::size_t count_at = 0;
    std::uint32_t mappings = 0;
};

inline std::optional<ModeSection> FindModes(const Bytes& setup, int channels) {
    const std::optional<ResidueSection> residues = FindResidues(setup);
    if (!residues) return std::nullopt;
    const PacketBits bits(setup);
    BitCursor take{bits, residues->end};
    const int channel_bits = BitsOf(static_cast<std::uint32_t>(channels - 1));
    ModeSection section;
    section.mappings = take(6) + 1;
    for (std::uint32_t i = 0; i < section.mappings && take.fits; ++i) {
        take(16);  // type 0
        const std::uint32_t submaps = take(1) != 0 ? take(4) + 1 : 1;
        if (take(1) != 0) {
            const std::uint32_t steps = take(8) + 1;
            for (std::uint32_t s = 0; s < steps; ++s) take(2 * channel_bits);
        }
        take(2);
        if (submaps > 1) {
            for (int c = 0; c < channels; ++c) take(4);
        }
        for (std::uint32_t s = 0; s < submaps; ++s) take(24);
    }
    section.count_at = take.at;
    if (!take.fits) return std::nullopt;
    return section;
}

// The setup header with its modes replaced by one for each of `long_blocks` (of long blocks
// where it is true), each with the encoder's mapping for its block size; nullopt when the
// header does not parse to its modes.
inline std::optional<Bytes> WithModes(const Bytes& setup, int channels, const std::vector<bool>& long_blocks) {
    const std::optional<ModeSection> section = FindModes(setup, channels);
    if (!section || long_blocks.empty() || long_blocks.size() > 64) return std::nullopt;
    const PacketBits bits(setup);
    std::vector<unsigned char> out(bits.bits().begin(), bits.bits().begin() + static_cast<long>(section->count_at));
    AppendBits(&out, static_cast<std::uint32_t>(long_blocks.size() - 1), 6);
    for (const bool long_block : long_blocks) {
        AppendBits(&out, long_block ? 1 : 0, 1);
        AppendBits(&out, 0, 16);  // window type
        AppendBits(&out, 0, 16);  // transform type
        AppendBits(&out, std::min<std::uint32_t>(long_block ? 1 : 0, section->mappings - 1), 8);
    }
    AppendBits(&out, 1, 1);  // framing bit
    Bytes packed = PackBits(out);
    std::copy(setup.begin(), setup.begin() + 7, packed.begin());
    return packed;
}

// An audio packet of a stream of two modes (a mode field of 1 bit) with its mode field made
// `mode_bits` long and holding `mode` where it held 1 (0 stays 0); the rest follows as it was.
inline Bytes WidenedMode(const Bytes& packet, int mode_bits, std::uint32_t long_mode) {
    const PacketBits bits(packet);
    std::vector<unsigned char> out;
    out.push_back(bits.bits()[0]);
    AppendBits(&out, bits.bits()[1] != 0 ? long_mode : 0, mode_bits);
    out.insert(out.end(), bits.bits().begin() + 2, bits.bits().end());
    return PackBits(out);
}

// The packets' lacing values, in order.
inline std::vector<unsigned char> LacingOf(const std::vector<StreamPacket>& packets) {
    std::vector<unsigned char> lacing;
    for (const StreamPacket& packet : packets) {
        lacing.insert(lacing.end(), packet.bytes.size() / 255, 255);
        lacing.push_back(static_cast<unsigned char>(packet.bytes.size() % 255));
    }
    return lacing;
}

// The index of the first lacing value of packet `index`.
inline std::size_t FirstLacingValueOf(const std::vector<StreamPacket>& packets, std::size_t index) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < index; ++i) at += packets[i].bytes.size() / 255 + 1;
    return at;
}

// A page of OggPagesOf: the lacing value it begins at and, where given, the granule position
// and the continued flag it says in place of those its lacing values give (the granule
// position of the last packet that ends on it, or -1; set where it begins in a packet).
struct PageStart {
    std::size_t value;
    std::optional<std::int64_t> granule = std::nullopt;
    std::optional<bool> continued = std::nullopt;
};

// Pages beginning at each of `values` (lacing value indices), as their lacing values give.
inline std::vector<PageStart> PagesAt(const std::vector<std::size_t>& values) {
    std::vector<PageStart> pages;
    for (const std::size_t value : values) pages.push_back({value});
    return pages;
}

// `packets` in `pages` (ascending, the first at 0; at most 255 lacing values a page) of the
// stream `serial`. The first page begins the stream, the last ends it.
inline Bytes OggPagesOf(std::uint32_t serial, const std::vector<StreamPacket>& packets, const std::vector<PageStart>& pages) {
    const std::vector<unsigned char> lacing = LacingOf(packets);
    // Each lacing value's packet, and the bytes before it.
    std::vector<std::size_t> packet_of;
    std::vector<std::size_t> byte_at;
    Bytes body;
    for (std::size_t p = 0; p < packets.size(); ++p) {
        const std::size_t values = packets[p].bytes.size() / 255 + 1;
        for (std::size_t v = 0; v < values; ++v) {
            packet_of.push_back(p);
            byte_at.push_back(body.size() + 255 * v);
        }
        body.insert(body.end(), packets[p].bytes.begin(), packets[p].bytes.end());
    }
    byte_at.push_back(body.size());
    Bytes out;
    for (std::size_t page = 0; page < pages.size(); ++page) {
        const std::size_t first = pages[page].value;
        const std::size_t end = page + 1 < pages.size() ? pages[page + 1].value : lacing.size();
        std::int64_t granule = -1;
        for (std::size_t v = first; v < end; ++v) {
            if (lacing[v] < 255) granule = packets[packet_of[v]].granule;
        }
        granule = pages[page].granule.value_or(granule);
        const bool continued = pages[page].continued.value_or(first > 0 && lacing[first - 1] == 255);
        const std::size_t at = out.size();
        out.insert(out.end(), {'O', 'g', 'g', 'S', 0});
        out.push_back(static_cast<unsigned char>((continued ? 1 : 0) | (page == 0 ? 2 : 0) |
                                                 (page + 1 == pages.size() ? 4 : 0)));
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(static_cast<std::uint64_t>(granule) >> (8 * i)));
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(serial >> (8 * i)));
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(page >> (8 * i)));
        out.insert(out.end(), 4, 0);  // CRC, set below
        out.push_back(static_cast<unsigned char>(end - first));
        out.insert(out.end(), lacing.begin() + static_cast<long>(first), lacing.begin() + static_cast<long>(end));
        out.insert(out.end(), body.begin() + static_cast<long>(byte_at[first]), body.begin() + static_cast<long>(byte_at[end]));
        SetOggPageCrc(out, at);
    }
    return out;
}

// A one-stream file (the encoder's) with its first audio packet made `pad` bytes longer with
// zero bytes, which the decoder never reads (it reads a packet's bits as far as its mode
// asks), and laid over pages of `values_a_page` lacing values (of 255 bytes each: pages of
// some 4 KiB where it is 16), as a muxer that pages by size lays a packet of that length;
// the headers' pages and the other audio packets' pages end where the encoder's ended, each
// with the granule position of the packet that ends it. Empty when the file has no audio
// packet.
inline Bytes WithFirstAudioPacketPadded(const Bytes& file, std::size_t pad, std::size_t values_a_page) {
    std::vector<StreamPacket> packets = PacketsOf(file);
    if (packets.size() < 4 || file.size() < kOggPageHeaderBytes || values_a_page == 0) return {};
    std::uint32_t serial = 0;
    for (std::size_t i = 0; i < 4; ++i) serial |= static_cast<std::uint32_t>(file[kOggSerialAt + i]) << (8 * i);
    packets[3].bytes.resize(packets[3].bytes.size() + pad, 0);
    std::vector<std::size_t> starts = {0, FirstLacingValueOf(packets, 1)};
    const std::size_t first = FirstLacingValueOf(packets, 3);
    const std::size_t last = first + packets[3].bytes.size() / 255;  // the value that ends it
    for (std::size_t value = first; value < last; value += values_a_page) starts.push_back(value);
    starts.push_back(last);
    // (The page the packet ends on runs on to the end of the encoder's page it ended on.)
    std::size_t value = last + 1;
    for (std::size_t p = 4; p < packets.size(); ++p) {
        if (packets[p - 1].granule != -1) starts.push_back(value);
        value += packets[p].bytes.size() / 255 + 1;
    }
    return OggPagesOf(serial, packets, PagesAt(starts));
}

}  // namespace sound_test
