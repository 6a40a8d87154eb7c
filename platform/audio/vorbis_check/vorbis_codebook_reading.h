// A setup header's codebooks read one by one as libvorbis's vorbis_staticbook_unpack reads
// them, held to the check's bounds, with the heap the library keeps for each (the book as
// read, and the decode tables its set-up builds from it).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/vorbis_check/vorbis_header_memory.h"
#include "platform/audio/vorbis_check/vorbis_packet_bits.h"

namespace audio {

// What the rest of the setup header needs of a codebook.
struct BookShape {
    long dimensions = 0;
    long entries = 0;
    bool lookup = false;  // a lookup table of type 1 or 2
};

// The books read so far, as the bounds and the set-up's building of the decode tables see
// them.
struct CodebookTally {
    std::uint64_t entries = 0;    // entries of all books
    std::uint64_t values = 0;     // lookup tables' values (entries times dimensions) of all books
    std::uint64_t most_used = 0;  // the most used entries of a book
};

// One codebook (its sync pattern first): its shape into `book`, the tally of the books read
// so far into `tally`, and the heap the library keeps for it into `memory`.
SetupReading ReadCodebook(PacketBits& bits, const CodebookBounds& bounds, CodebookTally* tally, BookShape* book,
                          VorbisLinkMemory* memory);

// The codebooks (their count first), one after another; each book's shape into `books`, and
// into `memory` the heap the library keeps for them and takes while it builds their decode
// tables.
SetupReading ReadCodebooks(PacketBits& bits, const CodebookBounds& bounds, std::vector<BookShape>* books,
                           VorbisLinkMemory* memory);

}  // namespace audio
