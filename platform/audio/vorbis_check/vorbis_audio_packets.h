// A Vorbis stream's audio packets as libvorbis reads their first bits: what it takes from the
// headers for that (the block sizes and channels of the identification header, the modes of
// the setup header), the block size it gives a packet, and the packets its seek mishandles.
#pragma once

#include <cstdint>

namespace audio {

// What the decoder's set-up takes from the identification header.
struct VorbisStreamShape {
    int channels = 0;
    long short_block = 0;  // samples
    long long_block = 0;
};

// The modes of a setup header, as the decoder reads an audio packet's first bits: the packet
// type (1 bit), the mode (bits enough for `count - 1`) and, for a mode of long blocks, the two
// window flags.
struct VorbisModes {
    int count = 0;                 // 0: not known
    std::uint64_t long_blocks = 0;  // bit m: mode m has long blocks
};

// Whether libvorbis's seek, which skips the packets before its target by their header bits
// alone, mishandles an audio packet whose first bytes are `bytes` (`size` of them, of a
// packet at least `size` long, 2 enough): a packet that names a mode of long blocks and ends
// before its window flags passes its size check, fails the skip after the block's storage is
// freed, and the overlap that follows reads the freed storage.
bool SeekMishandlesPacket(const VorbisModes& modes, const unsigned char* bytes, std::uint64_t size);

// The block size libvorbis gives an audio packet by its first bits (as above), for a stream of
// `shape`; -1 for a packet it takes as no audio packet (its type bit set, too short for its
// mode, or of a mode the setup does not have).
long VorbisPacketBlockSize(const VorbisModes& modes, const VorbisStreamShape& shape, const unsigned char* bytes,
                           std::uint64_t size);

}  // namespace audio
