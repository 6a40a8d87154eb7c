// The bounds the Ogg Vorbis check holds a stream to: the heap the library may take for a link
// and for a file, and the codebooks a setup header may hold.
#pragma once

#include <cstdint>

namespace audio {

// The most heap the library may take for one link: its headers' reading and decode tables,
// kept until the file is closed, its decoder while the link is decoded, libogg's streams
// grown to hold the link's packets, and the largest block a growing buffer leaves for a
// moment (vorbis_link_heap.h).
inline constexpr std::uint64_t kMostLinkHeap = std::uint64_t{16} << 20;
// The most heap the library may take for a file: every link's headers' reading and decode
// tables, the most that one link's decoder and libogg's streams take besides, and the open
// file's own buffers. An encoder's link takes about 0.1 MiB.
inline constexpr std::uint64_t kMostFileHeap = std::uint64_t{64} << 20;
// The most entries of one codebook, and the most entries, and values (entries times
// dimensions of each book with a lookup table), of all of a setup header's codebooks (why:
// vorbis_setup_header_check.cpp).
inline constexpr std::uint32_t kMostCodebookEntries = 65536;
inline constexpr std::uint64_t kMostSetupEntries = 262144;
inline constexpr std::uint64_t kMostSetupValues = 1048576;

}  // namespace audio
