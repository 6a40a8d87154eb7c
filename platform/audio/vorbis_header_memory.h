// The memory libvorbis (and libvorbisfile) takes for a link's header packets, worked out
// from the packets before the library reads them: the setup header read whole, as the
// library's header reader reads it (codebooks, time-domain placeholders, floors, residues,
// mappings, modes), and the heap of every allocation that the reading keeps and that the
// decoder's set-up makes for it counted one by one (the list is beside the count, in the
// .cpp), each rounded up to 16 bytes with 16 more for the allocator's own.
#pragma once

#include <cstdint>

namespace audio {

// What the set-up takes from the identification header.
struct VorbisStreamShape {
    int channels = 0;
    long short_block = 0;  // samples
    long long_block = 0;
};

// libvorbis's reading of an identification header (the whole packet, type byte first):
// false where the library refuses it.
bool ReadVorbisIdentification(const unsigned char* packet, long bytes, VorbisStreamShape* shape);

// The bounds the codebook walk holds a setup header's books to: the entries of one book, and
// the entries and the lookup tables' values (entries times dimensions) of all of them.
struct CodebookBounds {
    std::uint64_t book_entries;
    std::uint64_t entries;
    std::uint64_t values;
};

// The memory of one link's headers.
struct VorbisLinkMemory {
    // Heap kept from the open until the file is closed: the headers' reading (the link's
    // vorbis_info with its setup, its comments, its entries in libvorbisfile's tables) and
    // the decode tables the set-up builds from the codebooks (kept once the link is read
    // through).
    std::uint64_t kept = 0;
    // Heap of the link's decoder while it is set up and decoding (freed when another link
    // is decoded): its state, look-ups, PCM buffers and block storage, and what the set-up
    // takes for a moment.
    std::uint64_t decoding = 0;
    // The most stack the set-up takes beyond the library's own frames (the largest book's
    // table of its used entries).
    std::uint64_t stack = 0;
};

// What the reading of a setup header found.
enum class SetupReading {
    kRead,        // the library reads it, and its memory is counted
    kUnreadable,  // the library's header reader refuses it (and keeps nothing of it)
    kRefused,     // the library reads it, but a codebook has dimension 0 or code lengths that
                  // make no complete prefix code (the set-up fails on those), or the books
                  // pass the bounds
};

// Reads a setup header packet (type byte first) as libvorbis's header reader does, for a
// stream of `shape`, and adds its share to `memory` where it is read.
SetupReading ReadVorbisSetup(const unsigned char* packet, long bytes, const VorbisStreamShape& shape,
                             const CodebookBounds& bounds, VorbisLinkMemory* memory);

// The heap libvorbisfile and libogg take for an open file whatever its headers: the file's
// record, libogg's page buffer (a read of 64 KiB and the page it ends in) and its stream
// state at their first sizes.
inline constexpr std::uint64_t kVorbisOpenFileHeap = 100 << 10;

// The heap libvorbis keeps for a comment header packet (type byte first) and the link's
// share of libvorbisfile's tables; counted for any packet, read or not.
std::uint64_t VorbisCommentMemory(const unsigned char* packet, long bytes);

}  // namespace audio
