// An audio packet's first bits read as libvorbis's vorbis_packet_blocksize and its synthesis
// read them: the type bit, then the mode, then (for a mode of long blocks) the window flags.
#include "platform/audio/vorbis_check/vorbis_audio_packets.h"

#include <algorithm>

#include "platform/audio/vorbis_check/vorbis_packet_bits.h"

namespace audio {
namespace {

// An audio packet's mode, read from its first bytes as libvorbis reads it, and the bits it
// has; mode -1 where libvorbis takes it as no audio packet (see VorbisPacketBlockSize).
struct PacketMode {
    int mode = -1;
    std::uint64_t bits = 0;
};

PacketMode ModeOf(const VorbisModes& modes, const unsigned char* bytes, std::uint64_t size) {
    PacketMode found;
    if (modes.count <= 0 || size == 0) return found;
    found.bits = std::min<std::uint64_t>(size, 2) * 8;
    const unsigned window = bytes[0] | (size > 1 ? unsigned{bytes[1]} << 8 : 0u);
    if ((window & 1) != 0) return found;  // no audio packet
    const int mode_bits = BitsOf(modes.count - 1);
    if (1 + static_cast<std::uint64_t>(mode_bits) > found.bits) return found;  // too short for its mode
    const unsigned mode = (window >> 1) & ((1u << mode_bits) - 1);
    if (mode < static_cast<unsigned>(modes.count)) found.mode = static_cast<int>(mode);
    return found;
}

}  // namespace

bool SeekMishandlesPacket(const VorbisModes& modes, const unsigned char* bytes, std::uint64_t size) {
    // (A packet the size check refuses, the seek passes over.)
    const PacketMode packet = ModeOf(modes, bytes, size);
    if (packet.mode < 0 || ((modes.long_blocks >> packet.mode) & 1) == 0) return false;
    return 3 + static_cast<std::uint64_t>(BitsOf(modes.count - 1)) > packet.bits;
}

long VorbisPacketBlockSize(const VorbisModes& modes, const VorbisStreamShape& shape, const unsigned char* bytes,
                           std::uint64_t size) {
    const PacketMode packet = ModeOf(modes, bytes, size);
    if (packet.mode < 0) return -1;
    return ((modes.long_blocks >> packet.mode) & 1) != 0 ? shape.long_block : shape.short_block;
}

}  // namespace audio
