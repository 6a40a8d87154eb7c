// libogg's stream states and page buffer, counted as libogg allocates and grows them
// (ogg_stream_init and its _os_body_expand and _os_lacing_expand; ogg_sync_buffer).
#include "platform/audio/vorbis_check/ogg_buffers_heap.h"

#include <algorithm>

#include "platform/audio/vorbis_check/heap_block.h"

namespace audio {
namespace {

// A libogg stream state's first sizes.
constexpr std::uint64_t kFirstBytes = 16 * 1024, kFirstSegments = 1024;

// The room the page buffer makes beyond a read.
constexpr std::uint64_t kSyncSlack = 4096;

}  // namespace

std::uint64_t VorbisOpenFileHeap(std::uint64_t largest_page) {
    // Each stream state at its first sizes: its body, and its lacing values kept twice (an int
    // and a 64-bit granule position each).
    const std::uint64_t stream = HeapBlock(kFirstBytes) + HeapBlock(4 * kFirstSegments) + HeapBlock(8 * kFirstSegments);
    // The file's stream and a seek's working stream, and the page buffer.
    return 2 * stream + HeapBlock(largest_page + kVorbisFileReadBytes + kSyncSlack);
}

void WidenStreamFill(OggStreamFill* fill, const OggStreamFill& more) {
    fill->bytes = std::max(fill->bytes, more.bytes);
    fill->segments = std::max(fill->segments, more.segments);
    fill->page_bytes = std::max(fill->page_bytes, more.page_bytes);
    fill->page_segments = std::max(fill->page_segments, more.page_segments);
}

std::uint64_t OggStreamGrowth(const OggStreamFill& fill) {
    const std::uint64_t bytes = fill.bytes < kFirstBytes ? kFirstBytes : fill.bytes + fill.page_bytes + 1024;
    const std::uint64_t segments =
        fill.segments < kFirstSegments ? kFirstSegments : fill.segments + fill.page_segments + 1 + 32;
    return HeapBlock(bytes) - HeapBlock(kFirstBytes) + HeapBlock(4 * segments) - HeapBlock(4 * kFirstSegments) +
           HeapBlock(8 * segments) - HeapBlock(8 * kFirstSegments);
}

std::uint64_t OggStreamMove(std::uint64_t held_bytes, std::uint64_t segments_needed) {
    const std::uint64_t body = held_bytes >= kFirstBytes ? HeapBlock(held_bytes) : 0;
    // (The granule positions, 8 bytes a lacing value, are the larger of the two tables.)
    const std::uint64_t lacing = segments_needed >= kFirstSegments ? HeapBlock(8 * segments_needed) : 0;
    return std::max(body, lacing);
}

std::uint64_t OggSyncMove(std::uint64_t largest_page) {
    return largest_page > kSyncSlack ? HeapBlock(largest_page + kVorbisFileReadBytes - 1) : 0;
}

}  // namespace audio
