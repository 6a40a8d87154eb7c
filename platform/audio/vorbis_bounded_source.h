// The caller's source as libvorbisfile is handed it: its read, tell and close passed through,
// and its seek held within the source. A position before the source's start or past its end
// is refused (-1) and the source left where it was, whatever the caller's own seek would make
// of it: the engine's memory streams and archive members take either as the nearest end and
// answer success, and its plain files' seek (lseek) refuses one before the start but takes one
// past the end, where a read then gives nothing. The library's searches step back and forth
// from the positions they ask for: one that was answered success somewhere else could go on
// for ever.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vorbis_file.h"

namespace audio {

struct VorbisBoundedSource {
    void* source = nullptr;
    OggVorbisCallbacks callbacks{};
    std::int64_t end = 0;  // the source's size: the furthest position a seek may ask for
};

// The source with its end found (the source is put back where it was); false where it has no
// read, seek or tell, or cannot be sought to its end and back.
bool BoundVorbisSource(void* source, const OggVorbisCallbacks& callbacks, VorbisBoundedSource* bounded);

// The library's callbacks over a VorbisBoundedSource (`bounded`).
std::size_t VorbisBoundedRead(void* buffer, std::size_t size, std::size_t count, void* bounded);
int VorbisBoundedSeek(void* bounded, std::int64_t offset, int origin);
long VorbisBoundedTell(void* bounded);
int VorbisBoundedClose(void* bounded);

}  // namespace audio
