// How long a whole-file sound can be: its PCM goes into one sound buffer, which holds at
// most kMaxSoundBufferBytes (256 MiB, 25:21 of 44.1 kHz stereo 16-bit). A file that states a
// longer length (an Ogg Vorbis file by its granule positions, an MP3 file by its frames) is
// refused before anything of it is decoded; one whose length is known only as a bound (a
// compressed WAV) is decoded until it passes the buffer's bytes and no further. The load
// answers the same with a sound device and without one. The fixtures are silence: one
// encoded packet or frame repeated, so a file of 25 minutes takes 140 KB (Ogg Vorbis) or 6 MB
// (MP3).
#include <optional>
#include <string>
#include <vector>

#include "tests/sound/audio_packet_fixture.h"
#include "tests/sound/load_in_child.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/support/engine_session.h"
#include "tools/assetgen/ogg_file.h"

namespace sound_test {
namespace {

// Frames of 44.1 kHz stereo 16-bit PCM that fill one sound buffer exactly.
constexpr std::int64_t kBufferFrames = kMaxSoundBufferBytes / 4;
// Each of the encoder's long blocks at 44.1 kHz gives 1,024 frames after the first.
constexpr std::int64_t kFramesPerPacket = 1024;
// Each MPEG-1 layer III frame gives 1,152.
constexpr std::int64_t kFramesPerMp3Frame = 1152;
constexpr std::uint32_t kSilenceSerial = 0x4C4F4E47;

// The encoder's three headers and one of its silent audio packets of long blocks, stereo at
// 44.1 kHz.
struct SilentPackets {
    std::vector<StreamPacket> headers;
    Bytes silence;
};

const SilentPackets& EncodedSilence() {
    static const SilentPackets packets = [] {
        const std::vector<float> zeros(44100, 0.0f);
        const std::vector<StreamPacket> all =
            PacketsOf(EncodeOggVorbis({zeros, zeros}, {44100, 0.1f, static_cast<int>(kSilenceSerial), 0}));
        SilentPackets made;
        made.headers.assign(all.begin(), all.begin() + 3);
        made.silence = all[all.size() / 2].bytes;
        return made;
    }();
    return packets;
}

// A stream of `packets` silent packets whose last page states `stated_frames` frames: the
// identification header on a page of its own, the other two on the next, then 255 audio
// packets a page, each page's granule position the frames its packets end at. Where
// `stated_frames` is below what the packets give, the decoder trims the last packet to it;
// where it is above, the file states more than its packets hold (the library takes the
// stated length from the last page where an earlier audio page gives it the stream's start:
// a file of more than 255 packets).
Bytes SilentOggVorbis(std::int64_t stated_frames, std::int64_t packets) {
    const SilentPackets& encoded = EncodedSilence();
    std::vector<StreamPacket> stream = encoded.headers;
    for (StreamPacket& header : stream) header.granule = 0;
    for (std::int64_t i = 0; i < packets; ++i) {
        stream.push_back({encoded.silence, i + 1 == packets ? stated_frames : i * kFramesPerPacket});
    }
    std::vector<std::size_t> starts = {0, 1};
    const std::size_t values = LacingOf(stream).size();
    for (std::size_t value = FirstLacingValueOf(stream, 3); value < values; value += 255) starts.push_back(value);
    return OggPagesOf(kSilenceSerial, stream, PagesAt(starts));
}

// A file of exactly `frames` frames of silence.
Bytes SilentOggVorbisOf(std::int64_t frames) {
    return SilentOggVorbis(frames, (frames + kFramesPerPacket - 1) / kFramesPerPacket + 1);
}

// `frames` MPEG-1 layer III frames at 32 kbit/s, 44.1 kHz stereo: 104 bytes each, all zero
// after the header, so each decodes to 1,152 frames of silence.
Bytes SilentMp3Frames(std::int64_t frames) {
    Bytes frame(104, 0);
    frame[0] = 0xFF;
    frame[1] = 0xFB;
    frame[2] = 0x10;
    Bytes out;
    out.reserve(static_cast<std::size_t>(frames) * frame.size());
    for (std::int64_t i = 0; i < frames; ++i) out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

// The same frames in a compressed WAV (format tag 0x55), whose PCM the compression manager
// can only bound (from the shortest frame there could be) before it is decoded.
Bytes SilentMp3Wav(std::int64_t frames) {
    WavFields f;
    f.tag = 0x55;
    f.rate = 44100;
    f.average = 4000;
    f.align = 1;
    f.bits = 0;
    f.format_bytes = 30;
    // wID 1, no padding, blocks of one 104-byte frame, the usual codec delay (1,393).
    f.extra = {1, 0, 0, 0, 0, 0, 104, 0, 1, 0, 0x71, 0x05};
    return MakeWav(f, SilentMp3Frames(frames));
}

// The fewest MPEG frames whose PCM passes one buffer's bytes.
constexpr std::int64_t kMp3FramesPast = kBufferFrames / kFramesPerMp3Frame + 1;
static_assert(kMp3FramesPast * kFramesPerMp3Frame > kBufferFrames);
static_assert((kMp3FramesPast - 1) * kFramesPerMp3Frame <= kBufferFrames);

class WholeFileSoundLengthTest : public SoundTest {};

TEST_F(WholeFileSoundLengthTest, OneSoundBufferHoldsAtMostItsBytes) {
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = 0x80E2;
    desc.lpwfxFormat = &format;
    desc.dwBufferBytes = kMaxSoundBufferBytes;
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(Sound().direct_sound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    buffer->Release();
    desc.dwBufferBytes = kMaxSoundBufferBytes + 4;
    EXPECT_EQ(Sound().direct_sound->CreateSoundBuffer(&desc, &buffer, nullptr), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer, nullptr);
}

// The decode of the whole sound refuses it as longer than a sound buffer holds, with no block.
void ExpectRefusedAsPastTheBuffer(SoundConvertRecord* record) {
    WAVEFORMATEX format{};
    unsigned char* block = nullptr;
    std::uint32_t bytes = 0;
    EXPECT_EQ(DecodeSoundConverterToPcm(record, &format, &block, &bytes), kPcmPastSoundBuffer);
    EXPECT_EQ(block, nullptr);
    TrackedFree(block);
}

// Files that state their length: one past the buffer is refused by the decode of the whole
// sound without a byte of it decoded (the converter's position stays at the start and an
// MP3's compressed data untouched).
TEST_F(WholeFileSoundLengthTest, AStatedLengthPastTheBufferIsRefusedBeforeDecoding) {
    const struct {
        const char* name;
        Bytes file;
        std::int64_t stated_bytes;
    } cases[] = {
        {"Ogg Vorbis one frame past", SilentOggVorbisOf(kBufferFrames + 1), (kBufferFrames + 1) * 4},
        {"Ogg Vorbis of 256 packets stating one frame past", SilentOggVorbis(kBufferFrames + 1, 256),
         (kBufferFrames + 1) * 4},
        {"MP3 one MPEG frame past", SilentMp3Frames(kMp3FramesPast), kMp3FramesPast * kFramesPerMp3Frame * 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryConverter converter(c.file);
        ASSERT_EQ(converter.result(), 0);
        EXPECT_EQ(StatedPcmBytes(converter.record()), c.stated_bytes);
        ExpectRefusedAsPastTheBuffer(converter.record());
        EXPECT_EQ(converter.record()->pcm_position, 0u);
        EXPECT_EQ(converter.record()->acm.compressed_position, 0u);
    }
}

// A compressed WAV states no exact length: its decode stops one frame past the buffer's
// bytes, within the conversion that passes them (at most 2,048 bytes of compressed data),
// well before the end of a file a quarter longer.
TEST_F(WholeFileSoundLengthTest, ABoundedLengthIsDecodedOnlyUntilItPassesTheBuffer) {
    MemoryConverter converter(SilentMp3Wav(kMp3FramesPast * 5 / 4));
    ASSERT_EQ(converter.result(), 0);
    EXPECT_EQ(StatedPcmBytes(converter.record()), -1);
    EXPECT_GT(GetSoundConverterPcmBytes(converter.record()), static_cast<std::int64_t>(kMaxSoundBufferBytes));
    ExpectRefusedAsPastTheBuffer(converter.record());
    EXPECT_EQ(converter.record()->pcm_position, kMaxSoundBufferBytes + 4);
    const AcmConvertState& acm = converter.record()->acm;
    EXPECT_LE(acm.compressed_position, kMp3FramesPast * 104 + 2048);
    EXPECT_LT(acm.compressed_position, acm.compressed_bytes);
}

// A file of exactly the buffer's bytes loads, with a device, and plays.
TEST_F(WholeFileSoundLengthTest, AFileOfExactlyTheBuffersBytesLoads) {
    const int h = LoadSoundFile(Write("full.ogg", SilentOggVorbisOf(kBufferFrames)).c_str(), 1, -1);
    ASSERT_GE(h, 0);
    EXPECT_EQ(GetSoundTotalSamples(h), kBufferFrames);
    EXPECT_EQ(FindSoundRecord(h)->pcm_bytes, kMaxSoundBufferBytes);
    ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
    EXPECT_EQ(CheckSoundHandlePlaying(h), 1);
}

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct LengthCase {
    const char* name;
    const char* file;
    std::string bytes;
    bool loads;  // a handle with a sound device, kApiSoundFileReadableWithoutDevice without
};

// Each case loaded by a running engine through the public entry, with a sound device or
// without one: the same answer and the same log lines either way.
void ExpectTheSameAnswer(bool with_device) {
    SCOPED_TRACE(with_device ? "with a sound device" : "without a sound device");
    engine_test::EngineSession session;
    std::optional<ManualAudio> audio;
    if (with_device) audio.emplace();
    const LengthCase cases[] = {
        {"Ogg Vorbis one frame past", "past.ogg", AsText(SilentOggVorbisOf(kBufferFrames + 1)), false},
        {"MP3 one MPEG frame past", "past.mp3", AsText(SilentMp3Frames(kMp3FramesPast)), false},
        // Files that state a length and hold 261,120 frames: the stated length decides.
        {"Ogg Vorbis stating one frame past", "states_past.ogg", AsText(SilentOggVorbis(kBufferFrames + 1, 256)), false},
        {"Ogg Vorbis stating the buffer's frames", "states_full.ogg", AsText(SilentOggVorbis(kBufferFrames, 256)), true},
    };
    for (const LengthCase& c : cases) session.dir().WriteFile(c.file, c.bytes);
    ASSERT_EQ(ApiInitializeLibrary(), 0);
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectLoadAnswer(session, c.file, 1, c.loads, with_device,
                         c.loads ? std::string()
                                 : std::string("T:音声ファイルのＰＣＭが一つのサウンドバッファに入る268435456バイトを超えます"
                                               "右記の音声ファイルのロードに失敗しました_2：") +
                                       c.file + "\r\n");
    }
    ASSERT_EQ(ApiTerminateLibrary(), 0);
}

TEST(WholeFileSoundLength, APastTheBufferFileGivesMinus1WithAndWithoutADevice) {
    ExpectTheSameAnswer(false);
    ExpectTheSameAnswer(true);
}

}  // namespace
}  // namespace sound_test

