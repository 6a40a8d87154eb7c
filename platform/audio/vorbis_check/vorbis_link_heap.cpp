#include "platform/audio/vorbis_check/vorbis_link_heap.h"

#include <algorithm>

#include "platform/audio/vorbis_check/ogg_buffers_heap.h"

namespace audio {

void LinkHeap::Moved(std::uint64_t moved, bool in_headers, std::uint64_t held) {
    if (moved == 0) return;
    if (in_headers) {
        header_move_peak_ = std::max(header_move_peak_, held + moved);
    } else {
        moved_ = std::max(moved_, moved);
    }
}

// The page buffer holds each page whole once it is read, and grows only for a page within a
// read (2 KiB) of filling it: after the pages read with the headers, only for one of nearly
// their size or more (see Memory).
void LinkHeap::PageRead(std::uint64_t bytes, bool in_headers, std::uint64_t held) {
    if (in_headers) {
        header_page_ = std::max(header_page_, bytes);
        Moved(OggSyncMove(bytes), in_headers, held);
    } else {
        data_page_ = std::max(data_page_, bytes);
    }
}

VorbisLinkMemory LinkHeap::Memory(const VorbisLinkMemory& counted) const {
    VorbisLinkMemory memory = counted;
    const std::uint64_t all = memory.kept + memory.decoding + memory.stream;
    const std::uint64_t data_page_moved =
        data_page_ + kVorbisFileReadBytes > header_page_ ? OggSyncMove(data_page_) : 0;
    memory.moved = std::max({moved_, data_page_moved, header_move_peak_ > all ? header_move_peak_ - all : 0});
    return memory;
}

}  // namespace audio
