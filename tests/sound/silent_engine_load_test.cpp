// A running engine that found no sound device makes no sound handle, but still tells a
// game whether a sound file would have loaded (kApiSoundFileReadableWithoutDevice) or is
// missing or damaged (-1, with the load's log lines); before its start and after its end
// every load gives -1.
#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "tests/sound/load_in_child.h"
#include "tests/sound/mpeg_fixture.h"
#include "tests/support/engine_session.h"

namespace sound_test {
namespace {

TEST(SilentEngineSoundLoad, TellsAGoodFileFromABadOneOnlyWhileRunning) {
    engine_test::EngineSession session;  // no audio stand-in: the dummy driver is refused
    const Bytes wav = MakeWav({}, Ramp16(441, 2));
    session.dir().WriteFile("good.wav", std::string(wav.begin(), wav.end()));
    session.dir().WriteFile("damaged.wav", std::string(wav.begin(), wav.begin() + 20));

    EXPECT_EQ(ApiLoadSoundFile("good.wav", 1, -1), -1);
    ASSERT_EQ(ApiInitializeLibrary(), 0);
    EXPECT_EQ(ApiLoadSoundFile("good.wav", 1, -1), kApiSoundFileReadableWithoutDevice);
    EXPECT_EQ(ApiLoadSoundFile("missing.wav", 1, -1), -1);
    EXPECT_EQ(ApiLoadSoundFile("damaged.wav", 1, -1), -1);
    EXPECT_EQ(ApiLoadSoundFile("good.wav", 0, -1), -1);
    ASSERT_EQ(ApiTerminateLibrary(), 0);
    EXPECT_EQ(ApiLoadSoundFile("good.wav", 1, -1), -1);
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct LoadCase {
    const char* name;
    const char* file;
    std::string bytes;  // written to `file` unless `missing`
    bool missing;
    int buffer_count;
    bool loads;  // a handle with a sound device, kApiSoundFileReadableWithoutDevice without
    // What the load writes to Log.txt (CP932, CR LF), stamps masked, with or without a
    // device (`device_log` when a device makes it differ): the line of a failed conversion
    // runs on into the load's own line.
    const char* log;
    const char* device_log = nullptr;
};

// Each case loaded by a running engine, with a sound device or without one (where the
// dummy audio driver is refused): its result and its log lines, exactly.
void ExpectLoadsAndLogLines(bool with_device) {
    SCOPED_TRACE(with_device ? "with a sound device" : "without a sound device");
    engine_test::EngineSession session;
    std::optional<ManualAudio> audio;
    if (with_device) audio.emplace();
    const Bytes good = MakeWav({}, Ramp16(441, 2));
    WavFields eight_bit;
    eight_bit.channels = 1;
    eight_bit.bits = 8;
    WavFields pcm24;
    pcm24.bits = 24;
    WavFields float32;
    float32.tag = 3;
    float32.bits = 32;
    // Ten MPEG-2.5 frames at 8 kHz with the bytes of an MPEG-1 frame's header (44.1 kHz,
    // 128 kbit/s) in the middle of the fifth one's data.
    Bytes mpeg25_with_sync = SilentLayer3Frames(0, 2, 10);
    const unsigned char mpeg1_header[] = {0xFF, 0xFB, 0x90, 0x00};
    std::copy(std::begin(mpeg1_header), std::end(mpeg1_header), mpeg25_with_sync.begin() + 4 * 576 + 300);
    const LoadCase cases[] = {
        {"16-bit stereo PCM", "good.wav", Text(good), false, 1, true, ""},
        {"8-bit mono PCM", "eight.wav", Text(MakeWav(eight_bit, Bytes(441, 0x80))), false, 3, true, ""},
        {"missing", "missing.wav", "", true, 1, false,
         "T:右記のファイルのオープンに失敗しました：missing.wav\r\n"
         "T:右記の音声ファイルのロードに失敗しました_1：missing.wav\r\n"},
        {"cut after its format", "damaged.wav", Text(good).substr(0, 20), false, 1, false,
         "T:音声ファイルのＰＣＭへの変換に失敗しました右記の音声ファイルのロードに失敗しました_2：damaged.wav\r\n"},
        {"empty", "empty.wav", "", false, 1, false,
         "T:音声ファイルのＰＣＭへの変換に失敗しました右記の音声ファイルのロードに失敗しました_2：empty.wav\r\n"},
        {"24-bit PCM", "pcm24.wav", Text(MakeWav(pcm24, Bytes(441 * 6, 0))), false, 1, false,
         "T:音声ファイルのＰＣＭへの変換に失敗しました右記の音声ファイルのロードに失敗しました_2：pcm24.wav\r\n"},
        {"32-bit floating point", "float.wav", Text(MakeWav(float32, Bytes(441 * 8, 0))), false, 1, false,
         "T:音声ファイルのＰＣＭへの変換に失敗しました右記の音声ファイルのロードに失敗しました_2：float.wav\r\n"},
        // MP3 files of MPEG-1 and MPEG-2 load; those of MPEG-2.5 are not read.
        {"MPEG-1 Layer III at 44.1 kHz", "mpeg1.mp3", Text(SilentLayer3Frames(3, 0, 10)), false, 1, true, ""},
        {"MPEG-2 Layer III at 24 kHz", "mpeg2.mp3", Text(SilentLayer3Frames(2, 1, 10)), false, 1, true, ""},
        {"MPEG-2.5 Layer III at 11.025 kHz", "mpeg25a.mp3", Text(SilentLayer3Frames(0, 0, 10)), false, 1, false,
         "T:音声ファイルのＰＣＭへの変換に失敗しました右記の音声ファイルのロードに失敗しました_2：mpeg25a.mp3\r\n"},
        {"MPEG-2.5 Layer III at 12 kHz", "mpeg25b.mp3", Text(SilentLayer3Frames(0, 1, 10)), false, 1, false,
         "T:音声ファイルのＰＣＭへの変換に失敗しました右記の音声ファイルのロードに失敗しました_2：mpeg25b.mp3\r\n"},
        {"MPEG-2.5 Layer III at 8 kHz", "mpeg25c.mp3", Text(SilentLayer3Frames(0, 2, 10)), false, 1, false,
         "T:音声ファイルのＰＣＭへの変換に失敗しました右記の音声ファイルのロードに失敗しました_2：mpeg25c.mp3\r\n"},
        {"MPEG-2.5 Layer III whose data holds an MPEG-1 header", "mpeg25d.mp3", Text(mpeg25_with_sync), false, 1, false,
         "T:音声ファイルのＰＣＭへの変換に失敗しました右記の音声ファイルのロードに失敗しました_2：mpeg25d.mp3\r\n"},
        {"the same behind an ID3v2 tag", "mpeg25e.mp3", Text(Id3v2Tag(3, false, 100)) + Text(mpeg25_with_sync), false, 1,
         false, "T:音声ファイルのＰＣＭへの変換に失敗しました右記の音声ファイルのロードに失敗しました_2：mpeg25e.mp3\r\n"},
        // Without a device the count is refused before the file is read; with one, after.
        {"no buffer asked for", "good.wav", Text(good), false, 0, false, "",
         "T:右記の音声ファイルのロードに失敗しました_2：good.wav\r\n"},
    };
    for (const LoadCase& c : cases) {
        if (!c.missing) session.dir().WriteFile(c.file, c.bytes);
    }
    ASSERT_EQ(ApiInitializeLibrary(), 0);
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectLoadAnswer(session, c.file, c.buffer_count, c.loads, with_device,
                         with_device && c.device_log != nullptr ? c.device_log : c.log);
    }
    ASSERT_EQ(ApiTerminateLibrary(), 0);
}

TEST(SilentEngineSoundLoad, LogsWhyAFileDoesNotLoadAsALoadWithADeviceDoes) {
    ExpectLoadsAndLogLines(false);
    ExpectLoadsAndLogLines(true);
}

}  // namespace
}  // namespace sound_test
