// The heap the library takes for a link at its most, held to kMostLinkHeap: what its headers
// make it take (their reading, the decode tables and the decoder: VorbisLinkMemory, from the
// header packets), libogg's streams grown to hold the link's packets, and the largest block a
// growing buffer leaves for a moment. A buffer that grows to take a page (libogg's stream,
// OggStreamMove, or the open file's page buffer, OggSyncMove) may hold its old block and the
// new one at once for a moment. After the headers, that moment may come while the library
// holds everything it takes for the link: a page read through, sought to, or taken by a
// seek's working stream beside the library's own. While the headers are read (the pages up to
// the one the setup header ends on, which the library's open takes first), it holds only the
// headers read by then (see VorbisLinkCheck::HeldWhileTheHeadersAreRead).
#pragma once

#include <cstdint>

#include "platform/audio/vorbis_check/vorbis_header_memory.h"

namespace audio {

class LinkHeap {
public:
    // A page of `bytes` read, before its packets are taken; `in_headers` where the link's
    // headers are still being read, and `held` what the library holds then.
    void PageRead(std::uint64_t bytes, bool in_headers, std::uint64_t held);
    // The largest block a buffer may leave as it grows to take the page (libogg's stream:
    // VorbisPacketWalk's PageMove), as above.
    void Moved(std::uint64_t moved, bool in_headers, std::uint64_t held);

    // The link's heap at its most: `counted` (kept, decoding, the streams' growth) with the
    // largest block left for a moment beside it, or what was held at such a moment while the
    // headers were read, where that is more.
    VorbisLinkMemory Memory(const VorbisLinkMemory& counted) const;

private:
    // The largest block a buffer's growth leaves for a moment after the headers, and the most
    // held at such a moment while they are read.
    std::uint64_t moved_ = 0;
    std::uint64_t header_move_peak_ = 0;
    // The largest page taken while the headers were read, and after.
    std::uint64_t header_page_ = 0;
    std::uint64_t data_page_ = 0;
};

}  // namespace audio
