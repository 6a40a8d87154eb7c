// A link's audio packets read as the decoder reads their first bits: refused where the
// library's seek would mishandle one (see SeekMishandlesPacket), and each one's block size
// handed to the link's PCM length. Those that come before the setup header's modes are known
// (after the setup header, on the page it ends on) wait for them.
#pragma once

#include <array>
#include <cstdint>

#include "platform/audio/vorbis_check/vorbis_audio_packets.h"
#include "platform/audio/vorbis_check/vorbis_pcm_length.h"

namespace audio {

class AudioPacketCheck {
public:
    explicit AudioPacketCheck(LinkPcmLength* length) : length_(length) {}

    // An audio packet that starts, or may (after a seek): its first bytes, `size` of them.
    void Starts(const unsigned char* bytes, std::uint64_t size);
    // An audio packet that ends, as libogg's stream gives it out: its first bytes.
    void Ends(const unsigned char* bytes, std::uint64_t size);
    // The setup header was read: its modes (none known where it was not read by the check)
    // and the stream's shape. The packets that waited are read in turn.
    void ModesKnown(const VorbisModes& modes, const VorbisStreamShape& shape);

    // Whether an audio packet the library's seek would mishandle has come.
    bool Mishandled() const { return mishandled_; }

private:
    void Wait(const unsigned char* bytes, std::uint64_t size, bool ends);

    // An audio packet's first bytes, kept until the setup's modes are known.
    struct WaitingPacket {
        unsigned char bytes[2];
        unsigned char size;
        bool ends;  // it ends there (else it starts)
    };

    LinkPcmLength* length_;
    bool modes_known_ = false;
    VorbisModes modes_;
    VorbisStreamShape shape_;
    // (At most one page's packets wait, each starting and ending there: those after the setup
    // header on its last page.)
    std::array<WaitingPacket, 2 * 255> waiting_packets_{};
    std::size_t waiting_ = 0;
    bool mishandled_ = false;
};

}  // namespace audio
