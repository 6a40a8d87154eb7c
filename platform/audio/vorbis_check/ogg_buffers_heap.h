// The heap libogg's buffers take inside libvorbisfile: the open file's two stream states (its
// stream and a seek's working stream), which hold the packets being put together, and its
// page buffer, at their first sizes and as they grow to hold a stream's pages.
#pragma once

#include <cstdint>

namespace audio {

// The bytes libvorbisfile reads into its page buffer at a time.
inline constexpr std::uint64_t kVorbisFileReadBytes = 2048;

// The heap libvorbisfile and libogg take for an open file whatever its headers: its libogg
// stream and a seek's working stream at their first sizes (16 KiB of bytes and 1,024 lacing
// values each), and its page buffer, which grows to hold the largest page (`largest_page`
// bytes, header and body) and a read of 2 KiB with 4 KiB more.
std::uint64_t VorbisOpenFileHeap(std::uint64_t largest_page);

// What a Vorbis stream's pages ask of the library's libogg stream states, which hold the
// packets being put together: the most bytes (and lacing values) one must hold at once while
// the headers are read and the stream decoded, and while a seek looks for its page's packets
// (a working stream of its own). See vorbis_packet_walk.h.
struct OggStreamFill {
    std::uint64_t bytes = 0;           // the most bytes held at once
    std::uint64_t segments = 0;        // the most lacing values held at once
    std::uint64_t page_bytes = 0;      // the largest page body taken
    std::uint64_t page_segments = 0;   // the most lacing values of a page
};

// `fill` widened to hold `more` too: each figure the larger of the two.
void WidenStreamFill(OggStreamFill* fill, const OggStreamFill& more);

// The heap a libogg stream state grows to past its first size (16 KiB of bytes, 1,024
// lacing values) to hold `fill`: it grows by each page's bytes and 1 KiB more, and its lacing
// by each page's values and 32 more, whenever the next page would fill it.
std::uint64_t OggStreamGrowth(const OggStreamFill& fill);

// The heap a libogg stream state's growth at a page may leave behind for a moment: the stream
// grows its body, lacing values and granule positions with realloc, one after another, and an
// allocator that cannot grow a block where it is copies it into a new one, the old block held
// until the copy is made. A block is grown only where the page would fill it, so the one left
// is no larger than what the stream holds with the page: `held_bytes` bytes, and room for
// `segments_needed` lacing values. The largest such block, 0 where the stream still holds no
// more than its first sizes.
std::uint64_t OggStreamMove(std::uint64_t held_bytes, std::uint64_t segments_needed);

// The largest block the open file's page buffer leaves for a moment as it grows to hold a page
// of `largest_page` bytes (see VorbisOpenFileHeap): it grows with realloc when a read of 2 KiB
// would not fit beside the part of a page it holds, so the block left is less than the page
// and the read; 0 where the buffer's first size, 6 KiB, holds every page and a read.
std::uint64_t OggSyncMove(std::uint64_t largest_page);

}  // namespace audio
