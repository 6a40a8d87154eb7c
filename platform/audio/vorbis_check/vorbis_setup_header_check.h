// A link's setup header checked as libvorbis's header reader will read it, and the setup
// headers that passed lately, so that the files of one encoder at one setting, which share
// one setup header, have it read once.
#pragma once

#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/vorbis_check/vorbis_audio_packets.h"
#include "platform/audio/vorbis_check/vorbis_header_memory.h"

namespace audio {

// What the reading of a setup header found: the heap the library takes for it, and its modes.
struct SetupFacts {
    VorbisLinkMemory memory;
    VorbisModes modes;
};

// Whether libvorbis takes `setup` for a stream of `shape` and can decode with it: the library
// reads it (one its reader refuses is refused too: the reader allocates every codebook
// before the part it refuses, some 8 MiB for the books the bounds let through), its
// codebooks are within the bounds (vorbis_check_bounds.h), each of dimension 1 or more and of
// code lengths that make a complete prefix code, and the heap it makes the library take is
// within a link's. What it found into `facts`; a setup header that passed lately (the same
// bytes, for the same shape) is not read again. Checks on several threads may run at once.
bool SetupDecodable(const ogg_packet& setup, const VorbisStreamShape& shape, SetupFacts* facts);

// The last few distinct packets (or keys made of packets) that passed a check, each with what
// was found of it, compared byte for byte (a key may come in two parts, run together); the
// oldest gives way once all are held.
class RecentPackets {
public:
    const SetupFacts* Find(const unsigned char* bytes, std::size_t size, const unsigned char* more = nullptr,
                           std::size_t more_size = 0) const;
    void Add(const SetupFacts& facts, const unsigned char* bytes, std::size_t size,
             const unsigned char* more = nullptr, std::size_t more_size = 0);

private:
    struct Held {
        std::vector<unsigned char> key;
        SetupFacts facts;
    };
    static constexpr std::size_t kHeld = 8;
    std::vector<Held> held_;
    std::size_t next_ = 0;  // the one to give way next once all are held
};

}  // namespace audio
