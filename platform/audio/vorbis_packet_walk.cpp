// libogg's ogg_stream_pagein, followed on the lacing values alone.
#include "platform/audio/vorbis_packet_walk.h"

#include <algorithm>

namespace audio {
namespace {

void Grow(OggStreamFill* fill, std::uint64_t bytes, std::uint64_t segments, std::uint64_t page_bytes,
          std::uint64_t page_segments) {
    fill->bytes = std::max(fill->bytes, bytes);
    fill->segments = std::max(fill->segments, segments);
    fill->page_bytes = std::max(fill->page_bytes, page_bytes);
    fill->page_segments = std::max(fill->page_segments, page_segments);
}

}  // namespace

void VorbisPacketWalk::Take(const ogg_page& page, VorbisPacketVisitor* visitor) {
    const int segments = page.header[26];
    const unsigned char* const lacing = page.header + 27;
    const long sequence = ogg_page_pageno(&page);
    const bool audio_page = packets_ >= kHeaderPackets;
    // The lacing values held when the page comes, before the stream makes room for it (and
    // for a mark of a gap).
    const std::uint64_t segments_before = held_segments_;

    // Out of sequence: the partial packet is dropped, and a gap marked after the first page.
    if (sequence != expected_page_) {
        if (partial_) {
            held_bytes_ -= partial_bytes_;
            held_segments_ -= partial_segments_;
            partial_ = false;
            partial_bytes_ = partial_segments_ = 0;
        }
        if (expected_page_ != -1) {
            ++held_segments_;
            header_gap_ = header_gap_ || packets_ < kHeaderPackets;
        }
    }
    expected_page_ = sequence + 1;

    // A page that continues a packet the stream does not hold loses that packet's end.
    int segment = 0;
    long offset = 0;
    const bool continued = ogg_page_continued(&page) != 0;
    if (continued && !partial_) {
        while (segment < segments) {
            offset += lacing[segment];
            if (lacing[segment++] < 255) break;
        }
    } else if (!continued && partial_ && audio_page && segments > 0) {
        // The stream takes this page's first bytes as the partial packet's; after a seek to it,
        // they start one.
        visitor->AudioPacket(page.body + offset, std::min<std::uint64_t>(lacing[0], 2));
    }
    const std::uint64_t page_bytes = static_cast<std::uint64_t>(page.body_len - offset);
    const std::uint64_t page_segments = static_cast<std::uint64_t>(segments - segment);

    bool ended = false;
    long run_start = offset;  // where the present header packet's bytes on this page begin
    for (; segment < segments; ++segment) {
        const int value = lacing[segment];
        if (!partial_) {
            first_size_ = static_cast<std::uint64_t>(std::min(value, 2));
            std::copy(page.body + offset, page.body + offset + first_size_, first_bytes_);
            if (packets_ >= kHeaderPackets) visitor->AudioPacket(first_bytes_, first_size_);
        }
        offset += value;
        partial_bytes_ += static_cast<std::uint64_t>(value);
        ++partial_segments_;
        partial_ = value == 255;
        if (partial_) continue;
        if (packets_ < kHeaderPackets && offset > run_start) {
            visitor->HeaderBytes(packets_, page.body + run_start, static_cast<std::uint64_t>(offset - run_start));
        }
        if (packets_ >= kHeaderPackets) visitor->AudioPacketEnds(first_bytes_, first_size_);
        run_start = offset;
        ++packets_;
        partial_bytes_ = partial_segments_ = 0;
        ended = true;
    }
    if (partial_ && packets_ < kHeaderPackets && offset > run_start) {
        visitor->HeaderBytes(packets_, page.body + run_start, static_cast<std::uint64_t>(offset - run_start));
    }

    held_bytes_ += page_bytes;
    held_segments_ += page_segments;
    // (The stream makes room for the page's lacing values and one more at once.)
    const std::uint64_t segments_needed = segments_before + static_cast<std::uint64_t>(segments) + 1;
    Grow(&all_, held_bytes_, segments_needed, page_bytes, static_cast<std::uint64_t>(segments));
    page_move_ = OggStreamMove(held_bytes_, segments_needed);
    if (audio_page) Grow(&audio_, held_bytes_, segments_needed, page_bytes, static_cast<std::uint64_t>(segments));
    // A packet with a granule position ends the seek's look; the decoder takes the packets out
    // one by one, and the stream is left with the partial packet.
    if (ended && ogg_page_granulepos(&page) != -1) {
        held_bytes_ = partial_bytes_;
        held_segments_ = partial_segments_;
    }
}

}  // namespace audio
