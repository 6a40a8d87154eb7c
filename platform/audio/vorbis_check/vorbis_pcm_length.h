// A link's PCM length as the library's open finds it: the granule position of the link's
// last page of its Vorbis stream less the link's first samples, which are the first data
// page with a granule position less the samples of the audio packets that end up to it (or,
// where a BOS page or the link's end comes first, the samples of the audio packets before
// it); none where that is not above 0. A seek into a link of 64 KiB or more divides by that length: where there is
// none it divides 0 by 0 and goes on for ever, and the link is refused.
#pragma once

#include <cstdint>

namespace audio {

class LinkPcmLength {
public:
    // Each of the link's pages, of `bytes` bytes.
    void Page(std::uint64_t bytes) { link_bytes_ += bytes; }
    // A page of the link's Vorbis stream after the page its setup header ends on.
    void AfterTheHeaders(std::int64_t granule) { positioned_ = positioned_ || granule != -1; }
    // Each page of the link's Vorbis stream, once its packets are taken; `data` where it is
    // one of the link's data pages (see SeekStartingPoint).
    void VorbisPage(std::int64_t granule, bool data);
    // A BOS page among the link's data pages, of any stream, before its packets are taken: the
    // open's count of the first samples ends there with the samples counted so far.
    void BosPageInTheData() { first_known_ = true; }
    // Each audio packet that ends, as the stream gives them out: its block size (libvorbis's,
    // by its first bits), or -1 for a packet the decoder takes as no audio packet. Each after
    // the first adds a quarter of its own block and of the last one's.
    void PacketEnds(long block);

    // Whether the library's open finds the link a PCM length that its seek can divide by.
    bool Seekable() const;
    // Whether a page of the link's Vorbis stream after the one its setup header ends on has a
    // granule position: the library's open finds a link's PCM length from one, and where a
    // link that neither starts nor ends the stream has none, the open fails and keeps the
    // headers it read of the later links.
    bool Positioned() const { return positioned_; }

private:
    std::uint64_t link_bytes_ = 0;  // of all the link's pages
    bool positioned_ = false;
    // The link's first samples: known once a data page with a granule position has come;
    // until then, the samples so far.
    bool first_known_ = false;
    std::int64_t first_samples_ = 0;
    long last_block_ = -1;            // the block size of the last audio packet counted; -1 before one
    std::int64_t last_granule_ = -1;  // of the Vorbis stream's last page so far
};

}  // namespace audio
