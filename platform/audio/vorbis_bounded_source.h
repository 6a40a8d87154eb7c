// The caller's source as libvorbisfile is handed it: its read, tell and close passed through,
// and its seek held within the source. A position before the source's start or past its end
// is refused (-1) and the source left where it was, whatever the caller's own seek would make
// of it: the engine's memory streams and archive members take either as the nearest end and
// answer success, and its plain files' seek (lseek) refuses one before the start but takes one
// past the end, where a read then gives nothing. The library's searches step back and forth
// from the positions they ask for: one that was answered success somewhere else could go on
// for ever.
//
// Each call the reader makes into the library (its open, a read, a seek) is held to a budget
// of bytes read: past it, the source answers the end of the data for the rest of the call, and
// the reader fails the call as over a damaged file. The library's byte seek and its reading
// take every page they read into a libogg stream; where they take pages without giving out
// packets (as a byte seek does that met a BOS page of another stream), what they hold grows
// with what they read, and the budget holds it where no check of the file foresaw it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vorbis_file.h"

namespace audio {

// The calls the reader makes into the library.
enum class VorbisCall { kOpen, kRead, kSeek };

// The bytes a call may read from one of the library's seeks to the next (or from the call's
// start): its open reads each link's headers and its first pages, a read the pages of the
// next packet, a seek the pages of its search and those up to the packet it stops at, each
// after a seek of its own. A run of pages taken with no packet given out, such as a byte seek
// that goes on to the end of its link, is read with no seek in it.
std::uint64_t VorbisCallBudget(VorbisCall call);

struct VorbisBoundedSource {
    void* source = nullptr;
    OggVorbisCallbacks callbacks{};
    std::int64_t end = 0;  // the source's size: the furthest position a seek may ask for
    // The present call: its budget, the bytes read since it began or since the library's last
    // seek, the most so read at once, and whether a read passed the budget (the source then
    // gives nothing more until the next call).
    std::uint64_t budget = 0;
    std::uint64_t run = 0;
    std::uint64_t most_run = 0;
    bool cut = false;
};

// The source with its end found (the source is put back where it was), its first call (an
// open) begun; false where it has no read, seek or tell, or cannot be sought to its end and
// back.
bool BoundVorbisSource(void* source, const OggVorbisCallbacks& callbacks, VorbisBoundedSource* bounded);

// Begins a call of kind `call` into the library over `bounded`.
void StartVorbisCall(VorbisBoundedSource* bounded, VorbisCall call);

// The library's callbacks over a VorbisBoundedSource (`bounded`).
std::size_t VorbisBoundedRead(void* buffer, std::size_t size, std::size_t count, void* bounded);
int VorbisBoundedSeek(void* bounded, std::int64_t offset, int origin);
long VorbisBoundedTell(void* bounded);
int VorbisBoundedClose(void* bounded);

}  // namespace audio
