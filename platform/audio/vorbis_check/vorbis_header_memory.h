// The memory libvorbis (and libvorbisfile) takes for a link's header packets, worked out
// from the packets before the library reads them: the identification header's stream shape,
// and the setup header read whole, as the library's header reader reads it (codebooks,
// time-domain placeholders, floors, residues, mappings, modes), with the heap of every
// allocation that the reading keeps and that the decoder's set-up makes for it counted one by
// one (HeapBlock), each beside the reading of the part it is made for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/audio/vorbis_check/vorbis_audio_packets.h"

namespace audio {

// Whether `size` bytes begin a Vorbis header packet of `type`: the type byte, then "vorbis".
bool IsVorbisHeader(const unsigned char* bytes, std::size_t size, int type);

// libvorbis's reading of an identification header (the whole packet, type byte first):
// false where the library refuses it.
bool ReadVorbisIdentification(const unsigned char* packet, long bytes, VorbisStreamShape* shape);

// The bounds the codebook walk holds a setup header's books to: the entries of one book, and
// the entries and the lookup tables' values (entries times dimensions) of all of them.
struct CodebookBounds {
    std::uint64_t book_entries = 0;
    std::uint64_t entries = 0;
    std::uint64_t values = 0;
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
    // Heap of libvorbisfile's libogg stream states grown past their first sizes to hold the
    // link's packets (OggStreamGrowth): its stream, kept at its largest until the file is
    // closed, and a seek's working stream. The file has one stream for all its links, grown
    // to the most any of them asks, and a working stream for the link sought beside it (a
    // file's count: vorbis_setup_check.cpp).
    std::uint64_t stream = 0;
    // The most stack the set-up takes beyond the library's own frames (the largest book's
    // table of its used entries).
    std::uint64_t stack = 0;
    // The largest block one of those streams, or the open file's page buffer, leaves for a
    // moment as it grows (OggStreamMove, OggSyncMove), beyond the rest of the link's heap at
    // that moment.
    std::uint64_t moved = 0;
};

// What the reading of a setup header found.
enum class SetupReading {
    kRead,        // the library reads it, and its memory is counted
    kUnreadable,  // the library's header reader refuses it (freeing, once it does, what it read)
    kRefused,     // the library reads it, but a codebook has dimension 0 or code lengths that
                  // make no complete prefix code (the set-up fails on those), or the books
                  // pass the bounds
};

// Reads a setup header packet (type byte first) as libvorbis's header reader does, for a
// stream of `shape`, and adds its share to `memory` where it is read.
// The setup's modes into `modes`, where given and it is read.
SetupReading ReadVorbisSetup(const unsigned char* packet, long bytes, const VorbisStreamShape& shape,
                             const CodebookBounds& bounds, VorbisLinkMemory* memory, VorbisModes* modes = nullptr);

// The heap libvorbis holds while it reads a link's headers before the setup header: the codec
// setup allocated as the reading starts.
std::uint64_t VorbisHeaderReadingStart();

}  // namespace audio
