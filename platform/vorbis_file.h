// The Ogg Vorbis file reader of the platform layer: libvorbisfile's reader over the
// caller's read, seek, close and tell callbacks, behind an opaque record. A chained stream's
// links are numbered from 0 in the order they play.
#pragma once

#include <cstddef>
#include <cstdint>

struct OggVorbisReader;

struct OggVorbisCallbacks {
    std::size_t (*read)(void* buffer, std::size_t size, std::size_t count, void* source);
    int (*seek)(void* source, std::int64_t offset, int origin);
    int (*close)(void* source);
    long (*tell)(void* source);
};

// Negative results of the reader.
constexpr int kOggVorbisHole = -3;  // a gap in the data; reading goes on after it

// Null when the data is not an Ogg Vorbis stream (or memory ran out); the reader stands at
// the start of the first link.
OggVorbisReader* OggVorbisOpen(void* source, const OggVorbisCallbacks& callbacks);
void OggVorbisClose(OggVorbisReader* reader);
// The number of links (1 for a stream that is not chained).
int OggVorbisLinks(OggVorbisReader* reader);
// Channels and rate of a link (-1: the link being read); false when unknown.
bool OggVorbisInfo(OggVorbisReader* reader, int link, int* channels, long* rate);
// PCM frames of a link (-1: the whole stream), or a negative value when unknown.
std::int64_t OggVorbisPcmTotal(OggVorbisReader* reader, int link);
// Up to `bytes` bytes of signed 16-bit little-endian PCM, all of the link it puts in `link`
// and in that link's format; 0 at the end; negative on an error (kOggVorbisHole for a gap).
long OggVorbisRead(OggVorbisReader* reader, char* buffer, int bytes, int* link);
// 0 on success.
int OggVorbisPcmSeek(OggVorbisReader* reader, std::int64_t frame);
