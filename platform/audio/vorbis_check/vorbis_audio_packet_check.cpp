#include "platform/audio/vorbis_check/vorbis_audio_packet_check.h"

#include <algorithm>

namespace audio {

void AudioPacketCheck::Starts(const unsigned char* bytes, std::uint64_t size) {
    if (!modes_known_) return Wait(bytes, size, false);
    mishandled_ = mishandled_ || SeekMishandlesPacket(modes_, bytes, size);
}

void AudioPacketCheck::Ends(const unsigned char* bytes, std::uint64_t size) {
    if (!modes_known_) return Wait(bytes, size, true);
    length_->PacketEnds(VorbisPacketBlockSize(modes_, shape_, bytes, size));
}

void AudioPacketCheck::ModesKnown(const VorbisModes& modes, const VorbisStreamShape& shape) {
    modes_known_ = true;
    modes_ = modes;
    shape_ = shape;
    for (std::size_t i = 0; i < waiting_; ++i) {
        const WaitingPacket& waiting = waiting_packets_[i];
        if (waiting.ends) {
            Ends(waiting.bytes, waiting.size);
        } else {
            Starts(waiting.bytes, waiting.size);
        }
    }
    waiting_ = 0;
}

void AudioPacketCheck::Wait(const unsigned char* bytes, std::uint64_t size, bool ends) {
    if (waiting_ == waiting_packets_.size()) return;
    WaitingPacket& waiting = waiting_packets_[waiting_++];
    waiting.size = static_cast<unsigned char>(size);
    waiting.ends = ends;
    std::copy(bytes, bytes + size, waiting.bytes);
}

}  // namespace audio
