// The check of an Ogg Vorbis stream's pages and header packets made before libvorbis opens
// the stream. The library takes into its setup a codebook of dimension 0, by which a residue
// decode then divides (and, where the book has a lookup table of type 1, on which the
// library can loop for ever); when the decoder cannot be set up from the headers (a
// codebook whose code lengths make no prefix code), the first read fails but leaves a
// half-built setup that the next read or seek uses and crashes on; the set-up takes stack,
// and the headers' reading and the set-up heap, in proportion to the codebooks' entries,
// which a few bytes can make millions; and when its search for the links of a chained
// stream fails past the first link (on a later link it cannot place, or on a link between
// the first and the last with no granule position after its headers), the open fails but
// keeps the headers it read. Its seek corrupts the heap where bytes that are no page follow
// a page it passes over, and reads freed memory where it skips an audio packet of a mode of
// long blocks that ends before its window flags. Its reading of a comment header allocates
// each comment on its own (some 48 bytes for an empty one of 4), and libogg's stream grows
// to hold a whole packet, whatever its size.
#pragma once

#include <cstdint>

#include "platform/vorbis_file.h"

namespace audio {

// How large the setup header's codebooks may be. libvorbis's decoder set-up (at the first
// read) builds each codebook's tables with 12 bytes of stack for each used entry (held
// while that book is built), and an ordered table of code lengths holds any number of
// entries in a few bytes: a book of 8,388,607 entries (the most the library reads) takes
// 96 MiB of stack and ends the program. Ogg Vorbis is decoded only on the thread that calls
// the engine (a load, and the message processing that refills stream sounds and a movie's
// sound track; the engine's own threads read files and decode Theora, and the sound
// device's thread mixes PCM), whose stack is the process's stack limit, 8 MiB by default,
// or 2 MiB for a thread started with the default attributes where the limit is unlimited.
// On the heap the header's reading keeps 1 byte for each entry and 8 for each value a
// lookup table stores; the set-up keeps 9 bytes for each used entry and 4 for each value it
// makes (dimensions for each used entry of a book with a lookup table), and takes 12 more
// for each used entry of the book it is building. libvorbis's encoder writes at most 6,561
// entries in a book, and 19,413 entries and 85,928 values in a setup header (1 to 8
// channels, 8 to 96 kHz, every quality): the bounds are 9.99, 13.5 and 12.2 times that.
// They are the same in every build: the stack the set-up takes is the library's own.
// Past its codebooks the setup header sizes more of the set-up's heap (each residue's decode
// map: partitions^dimensions of its group book's entries, an allocation each; PCM buffers and
// block storage for each channel): the whole header is read, and what the library takes for
// it counted (platform/audio/vorbis_header_memory.h), for each link and for the whole file.
//
// The most entries of one codebook: at most 768 KiB of stack for the set-up.
inline constexpr std::uint32_t kMostCodebookEntries = 65536;
// The most entries, and values (entries times dimensions of each book with a lookup table),
// of all the setup header's codebooks: at most about 16 MiB of heap for the header's
// reading and the set-up.
inline constexpr std::uint64_t kMostSetupEntries = 262144;
inline constexpr std::uint64_t kMostSetupValues = 1048576;
// The most heap one link's headers may make the library take: their reading (the comment
// header's too) and the decode tables built from them, kept until the file is closed, the
// link's decoder (its set-up, look-ups, buffers and block storage) while the link is
// decoded, and libogg's streams grown to hold the link's packets (the comment header whole,
// say: a picture tag of 1 MiB takes about 2 MiB, and one of some 7.7 MiB is the largest an
// encoder's link takes besides).
inline constexpr std::uint64_t kMostLinkHeap = std::uint64_t{16} << 20;
// The most heap the library may keep for the headers of all of a file's links (each link's
// reading and decode tables, kept until the file is closed) with the most one link's
// decoder and libogg's streams take besides, and the open file's own buffers. An encoder's link takes about
// 0.1 MiB (112 KB at its highest quality in stereo at 96 kHz, 81 KB at its lowest in mono
// at 8 kHz): some 600 and 800 such links fit, a long chain of real files many times over.
inline constexpr std::uint64_t kMostFileHeap = std::uint64_t{64} << 20;

// Reads the first link's pages up to the page its setup header ends on, then the source's
// last 64 KiB, as the library's open does, then the rest of the pages to the end of its data
// (every page from the source's position, where the stream is chained). The first page must start within 64 KiB of the source's
// position (fewer than 65,536 bytes before it, as the library's open asks, so a source that
// is no Ogg stream is not read to its end), and each later page where the last one ended:
// the library's seek, where bytes that are no page (a page with a wrong checksum among
// them) follow a page it passes over, takes in a page whose lengths are not its own and
// corrupts the heap. Bytes after the last page are left alone (its seek never reads past
// the start of the last page). Nor may a data page of a link's Vorbis stream (one after the
// page its setup header ends on, or, where that is the stream's first page, after the page
// that follows it, which the library's reading of the headers takes in too) have a granule
// position and end no packet but the one it continues, unless an earlier data page of the
// stream has a granule position of 0 or more or starts a packet: the library's seek to it
// looks back for such a page and, with none, goes on from a packet it never read (and can
// loop for ever); nor may a link of 64 KiB or more have no PCM length as the library's open
// finds it (the granule position of the link's last page of its Vorbis stream less the
// samples before its first data page with a granule position): a seek into it divides 0 by
// 0 and goes on for ever; nor may any page be of another version than 0 (from
// which libogg's stream takes no packet); nor may an audio packet of a link's Vorbis stream
// name a mode of long blocks and end before its window flags (a packet of one byte, where
// the setup has more than 32 modes), here or where a seek may start one (a page that does
// not say it continues a packet, after one that ends in the middle of one). When the first link starts one stream and the
// last page found in the last 64 KiB is of that stream, the library takes the source as
// that one link and never reads another link's headers: true when the pages follow each
// other as above and the first link's setup header has no codebook of dimension 0, none
// whose used entries' code lengths make no complete prefix code (the sum of 2^-length over
// them other than 1; one used entry only where its length is 1; none at all is taken), none
// past the bounds above, and the link's headers and packets take no more than kMostLinkHeap
// (the comment header counted from its bytes as they come, before the library is given any
// of it, and refused once its lengths say it takes too much). The
// library's open reads that link's headers itself, and refuses an identification or comment
// header it cannot read having taken no more than was counted (the check reads the whole
// setup header, and refuses one the library's reader refuses: the reader allocates every
// codebook before the part it refuses). Otherwise true when the pages follow each other as above, and
// each link (a group of first, BOS, pages and the pages after them; a BOS page of a stream
// the link did not start begins the next; no stream starts twice among a link's first
// pages, as the library takes the first stream's second BOS page as its next page, and the
// ones after it as the next link's) has a Vorbis stream whose three header packets
// libvorbis's header reader reads whole, with the setup header's codebooks as above and
// each link's heap within kMostLinkHeap, all the links' within kMostFileHeap; when every
// page belongs to a stream that its link's first pages started; and when each link between
// the first and the last has a page of its Vorbis stream, after the page its setup header
// ends on, whose granule position is not -1. The source is put back where it was; false
// when it cannot be (or the callbacks have no seek or tell). Where it is true and
// `counted_heap` is given, the heap counted for the whole file (the figure held to
// kMostFileHeap) is put there.
bool VorbisStreamDecodable(void* source, const OggVorbisCallbacks& callbacks, std::uint64_t* counted_heap = nullptr);

}  // namespace audio
