// libogg's ogg_stream_pagein, followed on the lacing values alone.
#include "platform/audio/vorbis_check/vorbis_packet_walk.h"

#include <algorithm>

namespace audio {

void VorbisPacketWalk::Take(const ogg_page& page, VorbisPacketVisitor* visitor) {
    const bool audio_page = packets_ >= kHeaderPackets;
    // The lacing values held when the page comes, before the stream makes room for it (and
    // for a mark of a gap).
    const std::uint64_t segments_before = held_segments_;
    Resequence(ogg_page_pageno(&page));
    const PagePlace start = FirstTaken(page, audio_page, visitor);
    const bool ended = TakeLacingValues(page, start, visitor);
    Hold(page, start, segments_before, audio_page, ended);
}

// Out of sequence: the partial packet is dropped, and a gap marked after the first page.
void VorbisPacketWalk::Resequence(long sequence) {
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
}

// A page that continues a packet the stream does not hold loses that packet's end; one that
// does not say it continues a packet is taken as the partial packet's continuation.
VorbisPacketWalk::PagePlace VorbisPacketWalk::FirstTaken(const ogg_page& page, bool audio_page,
                                                         VorbisPacketVisitor* visitor) const {
    const int segments = page.header[26];
    const unsigned char* const lacing = page.header + 27;
    PagePlace start;
    const bool continued = ogg_page_continued(&page) != 0;
    if (continued && !partial_) {
        while (start.segment < segments) {
            start.offset += lacing[start.segment];
            if (lacing[start.segment++] < 255) break;
        }
    } else if (!continued && partial_ && audio_page && segments > 0) {
        // (After a seek to it, its first bytes start a packet.)
        visitor->AudioPacket(page.body, std::min<std::uint64_t>(lacing[0], 2));
    }
    return start;
}

// The page's lacing values from `start` on, each packet's bytes or first bytes handed over as
// it starts and ends; whether a packet ended on the page.
bool VorbisPacketWalk::TakeLacingValues(const ogg_page& page, PagePlace start, VorbisPacketVisitor* visitor) {
    const int segments = page.header[26];
    const unsigned char* const lacing = page.header + 27;
    bool ended = false;
    long offset = start.offset;
    long run_start = offset;  // where the present header packet's bytes on this page begin
    for (int segment = start.segment; segment < segments; ++segment) {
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
    return ended;
}

// What the streams hold once they have taken the page (from `start` on), and what they must
// make room for.
void VorbisPacketWalk::Hold(const ogg_page& page, PagePlace start, std::uint64_t segments_before, bool audio_page,
                            bool ended) {
    const int segments = page.header[26];
    const auto page_bytes = static_cast<std::uint64_t>(page.body_len - start.offset);
    held_bytes_ += page_bytes;
    held_segments_ += static_cast<std::uint64_t>(segments - start.segment);
    // (The stream makes room for the page's lacing values and one more at once.)
    const std::uint64_t segments_needed = segments_before + static_cast<std::uint64_t>(segments) + 1;
    const OggStreamFill now = {held_bytes_, segments_needed, page_bytes, static_cast<std::uint64_t>(segments)};
    WidenStreamFill(&all_, now);
    page_move_ = OggStreamMove(held_bytes_, segments_needed);
    if (audio_page) WidenStreamFill(&audio_, now);
    // A packet with a granule position ends the seek's look; the decoder takes the packets out
    // one by one, and the stream is left with the partial packet.
    if (ended && ogg_page_granulepos(&page) != -1) {
        held_bytes_ = partial_bytes_;
        held_segments_ = partial_segments_;
    }
}

}  // namespace audio
