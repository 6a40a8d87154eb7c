// One Vorbis stream's pages followed as libogg's stream state takes them, without holding
// its packets: which of a page's bytes belong to which packet, where packets start, and how
// much the library's stream states must hold at once. libogg drops the partial packet before
// a gap in the pages' sequence numbers, skips a continued page's first packet where it holds
// no partial packet (after a gap, or after a seek's reset), and takes a page that does not
// say it continues a packet as its continuation where one is partial. A seek may land on
// such a page: its first bytes then start a packet, which the walk from the start does not
// see, and which is handed over as one that may start.
#pragma once

#include <ogg/ogg.h>

#include <cstdint>

#include "platform/audio/vorbis_check/ogg_buffers_heap.h"

namespace audio {

// What a walked page holds, for the one who walks it.
class VorbisPacketVisitor {
public:
    // The next `size` bytes (at least 1) of header packet `packet` (0 identification, 1
    // comment, 2 setup), in order.
    virtual void HeaderBytes(std::uint64_t packet, const unsigned char* bytes, std::uint64_t size) = 0;
    // An audio packet that starts here, or may (after a seek): its first bytes, `size` of
    // them (2, or all of a shorter packet).
    virtual void AudioPacket(const unsigned char* bytes, std::uint64_t size) = 0;
    // An audio packet that ends here, as libogg's stream gives it out: its first bytes as
    // above.
    virtual void AudioPacketEnds(const unsigned char* bytes, std::uint64_t size) = 0;

protected:
    ~VorbisPacketVisitor() = default;
};

class VorbisPacketWalk {
public:
    // Takes the stream's next page (of its serial number, and version 0).
    void Take(const ogg_page& page, VorbisPacketVisitor* visitor);

    // Packets ended so far.
    std::uint64_t Packets() const { return packets_; }
    // Whether a page came out of sequence before the header packets had all ended: libogg
    // marks the gap, and its stream gives no more packets without saying there is one.
    bool HeaderGap() const { return header_gap_; }
    // What the library's stream must hold at once over the pages taken, and what a seek's
    // working stream must, over the pages after the one the headers end on (a seek lands
    // on none before).
    const OggStreamFill& StreamFill() const { return all_; }
    const OggStreamFill& SeekFill() const { return audio_; }
    // The largest block the library's stream may leave for a moment as it grows to take the
    // last page (OggStreamMove), and a seek's working stream where that page is after the
    // headers; 0 where neither grows.
    std::uint64_t PageMove() const { return page_move_; }

private:
    static constexpr std::uint64_t kHeaderPackets = 3;

    // Where on a page the stream's taking of it starts: a lacing value, and the byte of the
    // body it begins at.
    struct PagePlace {
        int segment = 0;
        long offset = 0;
    };
    void Resequence(long sequence);
    PagePlace FirstTaken(const ogg_page& page, bool audio_page, VorbisPacketVisitor* visitor) const;
    bool TakeLacingValues(const ogg_page& page, PagePlace start, VorbisPacketVisitor* visitor);
    void Hold(const ogg_page& page, PagePlace start, std::uint64_t segments_before, bool audio_page, bool ended);

    long expected_page_ = -1;  // the page sequence number that follows; -1 at the start
    bool partial_ = false;     // a packet is partial (the last lacing value was 255)
    std::uint64_t packets_ = 0;
    bool header_gap_ = false;
    // The partial packet's bytes and lacing values, and all that the stream may hold at once:
    // a seek's look for a packet with a granule position holds every packet it meets from
    // the page it lands on, until one on a page with a granule position.
    std::uint64_t partial_bytes_ = 0, partial_segments_ = 0;
    std::uint64_t held_bytes_ = 0, held_segments_ = 0;
    unsigned char first_bytes_[2] = {};  // the partial packet's first bytes, `first_size_` of them
    std::uint64_t first_size_ = 0;
    OggStreamFill all_;
    OggStreamFill audio_;
    std::uint64_t page_move_ = 0;
};

}  // namespace audio
