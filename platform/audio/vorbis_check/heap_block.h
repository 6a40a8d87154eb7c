// The heap one allocation takes from the C library's allocator on a 64-bit system: the bytes
// asked for rounded up to 16, with 16 more for the allocator's own bookkeeping. The heap
// models of the libraries' allocations (Ogg Vorbis headers, decoder, libogg's buffers) count
// each allocation this way.
#pragma once

#include <cstdint>

namespace audio {

// The heap an allocation of `bytes` takes.
constexpr std::uint64_t HeapBlock(std::uint64_t bytes) { return (bytes + 15) / 16 * 16 + 16; }

}  // namespace audio
