// One link's check, fed the link's pages in order: each page through the link's rules, one
// piece a concern (vorbis_link_page_rules.h, vorbis_seek_start.h, vorbis_pcm_length.h,
// vorbis_audio_packet_check.h, vorbis_header_packets.h, vorbis_link_heap.h). Among the link's
// first (BOS) pages, the first whose first packet is a Vorbis identification header, whole on
// its page and beginning it, starts the link's Vorbis stream (libogg drops what a page
// continues at a stream's start); its next two packets are the comment and setup headers, as
// the library takes them. Each of that stream's pages is walked as libogg's stream would take
// it (VorbisPacketWalk), its header packets put together and read, its audio packets read,
// and the link refused as soon as what the library would take for it passes kMostLinkHeap.
#pragma once

#include <ogg/ogg.h>

#include <cstdint>

#include "platform/audio/vorbis_check/vorbis_audio_packet_check.h"
#include "platform/audio/vorbis_check/vorbis_byte_seek_stop.h"
#include "platform/audio/vorbis_check/vorbis_header_packets.h"
#include "platform/audio/vorbis_check/vorbis_link_heap.h"
#include "platform/audio/vorbis_check/vorbis_link_page_rules.h"
#include "platform/audio/vorbis_check/vorbis_packet_walk.h"
#include "platform/audio/vorbis_check/vorbis_pcm_length.h"
#include "platform/audio/vorbis_check/vorbis_seek_start.h"

namespace audio {

class VorbisLinkCheck final : private VorbisPacketVisitor {
public:
    // `checked` and `reading`: see HeaderPackets.
    explicit VorbisLinkCheck(RecentPackets* checked, HeaderReading reading = HeaderReading::kByTheLibrarysReader)
        : headers_(checked, reading) {}
    VorbisLinkCheck(const VorbisLinkCheck&) = delete;
    VorbisLinkCheck& operator=(const VorbisLinkCheck&) = delete;

    // Takes the link's next page; false where the link is refused: a page or packet breaks one
    // of its rules, a header packet is refused, a page came out of sequence among the headers,
    // or what the library takes for the link passes kMostLinkHeap.
    bool Take(ogg_page* page);

    // Whether the three header packets were read.
    bool HeadersRead() const { return headers_.Read() == 3; }
    // Whether they were read and passed (see HeaderPackets::Decodable).
    bool Decodable() { return headers_.Decodable(); }
    // See LinkPcmLength.
    bool Positioned() const { return length_.Positioned(); }
    bool SeekableLength() const { return length_.Seekable(); }
    // The heap the library takes for the link's headers and the pages taken so far.
    VorbisLinkMemory Memory() const;
    // What the link's pages taken so far ask of the library's libogg stream and of a seek's
    // working stream (see VorbisPacketWalk).
    const OggStreamFill& StreamFill() const { return walk_.StreamFill(); }
    const OggStreamFill& SeekFill() const { return walk_.SeekFill(); }
    // Whether a byte seek into the link's data (ByteSeekStopsAt) may still be taking pages
    // after the last page of the link's Vorbis stream taken: one that lands on that page
    // does not stop there, or one still going before it reads on through it. A BOS page of
    // another stream met then makes the seek take every later page of its link.
    bool ByteSeekRunsOn() const { return byte_seek_runs_on_; }
    // See LinkPageRules.
    bool OneStream() const { return page_rules_.OneStream(); }
    bool InFirstPages() const { return page_rules_.InFirstPages(); }
    bool Names(int serial) const { return page_rules_.Names(serial); }

private:
    bool WithinLinkHeap() const;
    // What the library holds while it reads the headers, beside the open file's own: the
    // codec setup it starts with, the comment header once it is read, and its stream.
    std::uint64_t HeldWhileTheHeadersAreRead() const;

    // The walk's findings (VorbisPacketVisitor).
    void HeaderBytes(std::uint64_t packet, const unsigned char* bytes, std::uint64_t size) override {
        headers_.Bytes(packet, bytes, size);
    }
    void AudioPacket(const unsigned char* bytes, std::uint64_t size) override { audio_.Starts(bytes, size); }
    void AudioPacketEnds(const unsigned char* bytes, std::uint64_t size) override { audio_.Ends(bytes, size); }

    LinkPageRules page_rules_;
    SeekStartingPoint seek_start_;
    LinkPcmLength length_;
    AudioPacketCheck audio_{&length_};
    HeaderPackets headers_;
    LinkHeap heap_;
    VorbisPacketWalk walk_;  // the Vorbis stream's pages
    bool found_ = false;     // the link's Vorbis stream
    int vorbis_serial_ = 0;
    bool byte_seek_runs_on_ = false;
    long next_data_page_ = -1;  // the sequence number that follows the last data page's; -1 before one
};

}  // namespace audio
