// A movie's sound track plays what its decoded frames hold, on the manual audio clock: a
// track whose frames change their channels or rate on the way plays each part at its own
// pitch and length (and a FLAC track whose header states more channels than its frames
// have plays its frames), a packet or frame the decoder rejects is skipped and the sound
// goes on after it (also after the seeks that land inside a frame of a program stream),
// and the resampler's last samples are played, at the track's end and before a change. The
// movies are made by the libraries' own encoders: tones of known pitch, part after part.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/mem.h>
}

#include "engine/file/file.h"
#include "engine/movie/movie.h"
#include "engine/movie/movie_record.h"
#include "platform/com.h"
#include "platform/testing/audio_testing.h"
#include "tests/movie/movie_fixtures.h"
#include "tests/movie/movie_room_test.h"
#include "tests/movie/shown_centre.h"
#include "tests/support/engine_testing/movie_testing.h"
#include "tests/support/test_log.h"

namespace {

constexpr std::size_t kBlockFrames = 441;  // 10 ms
// A 10 ms block is sound when its left channel reaches this (the tones are at half of
// full scale; mono ones are mixed to stereo 3 dB down).
constexpr int kSoundPeak = 2000;

// What the device played: interleaved stereo at 44.1 kHz.
using Mixed = std::vector<std::int16_t>;

// The seconds of sound in `mixed`: its 10 ms blocks that are sound.
double SoundSeconds(const Mixed& mixed) {
    int blocks = 0;
    for (std::size_t at = 0; at + 2 * kBlockFrames <= mixed.size(); at += 2 * kBlockFrames) {
        int peak = 0;
        for (std::size_t i = 0; i < kBlockFrames; ++i) peak = std::max(peak, std::abs(mixed[at + 2 * i]));
        if (peak >= kSoundPeak) ++blocks;
    }
    return blocks / 100.0;
}

// The pitch of the left channel over output milliseconds [from_ms, to_ms): its rising zero
// crossings a second.
double PitchHz(const Mixed& mixed, int from_ms, int to_ms) {
    const std::size_t first = static_cast<std::size_t>(from_ms) * 441 / 10;
    const std::size_t last = std::min(mixed.size() / 2, static_cast<std::size_t>(to_ms) * 441 / 10);
    int crossings = 0;
    for (std::size_t i = first + 1; i < last; ++i) {
        if (mixed[2 * (i - 1)] < 0 && mixed[2 * i] >= 0) ++crossings;
    }
    return crossings * 1000.0 / (to_ms - from_ms);
}

// The loudest sample of the left channel over output milliseconds [from_ms, to_ms).
int PeakOver(const Mixed& mixed, int from_ms, int to_ms) {
    int peak = 0;
    const std::size_t last = std::min(mixed.size() / 2, static_cast<std::size_t>(to_ms) * 441 / 10);
    for (std::size_t i = static_cast<std::size_t>(from_ms) * 441 / 10; i < last; ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(mixed[2 * i])));
    }
    return peak;
}

struct PlayStep {
    int play_ms;     // played in steps of 100 ms
    int seek_frame;  // then the movie is put at this picture (25 a second); -1: none
};
struct ToneSpan {
    int from_ms, to_ms;  // of the output
    int tone;            // Hz; 0: silence
};
struct TrackCase {
    const char* name;
    SoundPartsMovie movie;
    std::vector<PlayStep> steps;
    double sound_seconds;         // in all of the output
    std::vector<ToneSpan> spans;  // what parts of the output hold
    int last_picture;             // shown at the end
};

// Two seconds of each part, played through the change, sought back to 1 s and played
// through it again: the first part, the second, the first's last second, the second, then
// silence after the end.
const std::vector<PlayStep> kThroughTheChangeTwice = {{3000, 25}, {3500, -1}};
std::vector<ToneSpan> SpansOfTwoParts(int first_tone, int second_tone) {
    return {{0, 2000, first_tone}, {2000, 3000, second_tone}, {3000, 4000, first_tone}, {4000, 6000, second_tone},
            {6000, 6500, 0}};
}

std::vector<TrackCase> Cases() {
    std::vector<TrackCase> cases;
    {
        TrackCase c{"AacStereoThenMonoInMpegTs",
                    {"mpegts", "mpeg4", "aac", {{44100, 2, 441, 2000}, {44100, 1, 735, 2000}}},
                    kThroughTheChangeTwice, 6.0, SpansOfTwoParts(441, 735), 99};
        c.movie.adts = true;
        cases.push_back(c);
    }
    cases.push_back({"Mp3StereoThenMonoInMatroska",
                     {"matroska", "mpeg4", "libmp3lame", {{44100, 2, 441, 2000}, {44100, 1, 735, 2000}}},
                     kThroughTheChangeTwice, 6.0, SpansOfTwoParts(441, 735), 99});
    cases.push_back({"Mp3At44100ThenAt22050InMatroska",
                     {"matroska", "mpeg4", "libmp3lame", {{44100, 2, 441, 2000}, {22050, 2, 735, 2000}}},
                     kThroughTheChangeTwice, 6.0, SpansOfTwoParts(441, 735), 99});
    {
        TrackCase c{"FlacStatingEightChannelsWithStereoFrames",
                    {"matroska", "mpeg4", "flac", {{44100, 2, 441, 3000}}},
                    {{2000, 25}, {2500, -1}},
                    4.0,
                    {{0, 2000, 441}, {2000, 4000, 441}, {4000, 4500, 0}},
                    74};
        c.movie.stated_channels = 8;
        cases.push_back(c);
    }
    // Forward from 3 s to 6 s, back from 8 s to 4 s, and in place at 5 s.
    cases.push_back({"Mp2InAProgramStreamSoughtForwardBackAndInPlace",
                     {"mpeg", "mpeg1video", "mp2", {{44100, 2, 441, 12000}}},
                     {{3000, 150}, {2000, 100}, {1000, 125}, {7500, -1}},
                     13.0,
                     {{0, 3000, 441}, {3000, 5000, 441}, {5000, 6000, 441}, {6000, 13000, 441}, {13000, 13500, 0}},
                     299});
    // Ten seconds whose frame 191 (of 1,152 samples, at 4.99 s) has a damaged header, played
    // through, sought back to 4 s and played through it again. The frame is a packet of its
    // own, or follows a good frame in one packet: the decoder then rejects it when asked for
    // the frame after the good one. What the decoder does not give is silence, at 4.99 s and
    // again at 10.99 s of the output.
    for (const bool joined : {false, true}) {
        TrackCase c{joined ? "Mp2InMatroskaWithADamagedFrameAfterAGoodOneInAPacket"
                           : "Mp2InMatroskaWithOneDamagedFrameHeader",
                    {"matroska", "mpeg4", "mp2", {{44100, 2, 441, 10000}}},
                    {{10000, 100}, {2000, -1}},
                    12.0,
                    {{0, 10000, 441}, {10000, 11000, 441}, {11000, 12000, 441}},
                    150};
        c.movie.damaged_from = 191;
        c.movie.damaged_count = 1;
        c.movie.damaged_joined = joined;
        cases.push_back(c);
    }
    {
        // Nothing decodes: the track ends once read, and the picture goes on by the clock.
        TrackCase c{"Mp2InMatroskaWithEveryFrameDamaged",
                    {"matroska", "mpeg4", "mp2", {{44100, 2, 441, 3000}}},
                    {{2500, -1}},
                    0.0,
                    {{0, 2500, 0}},
                    62};
        c.movie.damaged_count = 1 << 20;
        cases.push_back(c);
    }
    return cases;
}

class MediaSoundFrames : public movie_test::MovieRoomTest {
protected:
    MediaSoundFrames() : MovieRoomTest(1000) {}
    void SetUp() override {
        MovieRoomTest::SetUp();
        CoInitialize(nullptr);
        movie_test::Shown() = movie_test::ShownCentre{};
    }
    void TearDown() override {
        MovieRoomTest::TearDown();
        CoUninitialize();
    }
    // Opens and plays the movie at `path`, giving its handle.
    int Play(const char* path) {
        const int movie = OpenMovie(path, nullptr, nullptr, 0);
        if (movie < 0) return movie;
        SetMovieFrameCallback(movie, movie_test::TakeFrameCentre, 0);
        PlayMovie(movie, 0);
        UpdateMovieFrame(movie, 0);
        audio_.TakeMixed();
        return movie;
    }
    // Lets `ms` pass in steps of 100 ms, drawing the movie after each, and adds what the
    // device played to `mixed`.
    void Pass(int movie, int ms, Mixed& mixed) {
        for (int done = 0; done < ms; done += 100) {
            clock_.AdvanceMs(100);
            const Mixed piece = audio_.TakeMixed();
            mixed.insert(mixed.end(), piece.begin(), piece.end());
            UpdateMovieFrame(movie, 0);
        }
    }

    ManualAudio audio_;
};

class MediaSoundParts : public MediaSoundFrames, public ::testing::WithParamInterface<TrackCase> {};

TEST_P(MediaSoundParts, PlayEachAtItsPitchAndLength) {
    const TrackCase& c = GetParam();
    const std::vector<std::uint8_t> bytes = MakeSoundPartsFile(c.movie);
    // Debian's libraries have every encoder used here: a movie not made is a failure.
    ASSERT_FALSE(bytes.empty()) << "the libraries could not make the " << c.movie.container << " movie with "
                                << c.movie.sound;
    WriteFileBytes("movie.bin", bytes);
    const int movie = Play("movie.bin");
    ASSERT_GE(movie, 0) << ReadTestLogWithoutStamps();
    Mixed mixed;
    for (const PlayStep& step : c.steps) {
        Pass(movie, step.play_ms, mixed);
        if (step.seek_frame >= 0) {
            ASSERT_EQ(SeekMovieFrame(movie, step.seek_frame), 0);
        }
    }
    EXPECT_NEAR(SoundSeconds(mixed), c.sound_seconds, 0.15);
    for (const ToneSpan& span : c.spans) {
        SCOPED_TRACE(std::to_string(span.from_ms) + " to " + std::to_string(span.to_ms) + " ms");
        // A tone is measured away from the ends of its span, where parts meet.
        if (span.tone == 0) {
            EXPECT_LT(PeakOver(mixed, span.from_ms + 100, span.to_ms), kSoundPeak);
        } else {
            EXPECT_NEAR(PitchHz(mixed, span.from_ms + 100, span.to_ms - 100), span.tone, span.tone * 0.02);
            EXPECT_GE(PeakOver(mixed, span.from_ms + 100, span.to_ms - 100), kSoundPeak);
        }
    }
    movie_test::ExpectShows(c.last_picture);
}

INSTANTIATE_TEST_SUITE_P(Tracks, MediaSoundParts, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TrackCase>& info) { return std::string(info.param.name); });

// The output sample at which a tone of `tone` Hz starts at or after output sample `from`:
// the first rising zero crossing of the left channel followed by four loud periods of that
// tone. -1 when it is not heard.
std::int64_t ToneStart(const Mixed& mixed, int tone, std::size_t from) {
    const double period = 44100.0 / tone;
    std::vector<std::size_t> rising;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < mixed.size() / 2; ++i) {
        if (mixed[2 * (i - 1)] < 0 && mixed[2 * i] >= 0) rising.push_back(i);
    }
    for (std::size_t k = 0; k + 4 < rising.size(); ++k) {
        bool steady = true;
        int peak = 0;
        for (std::size_t j = k; j < k + 4; ++j) {
            steady = steady && std::abs(static_cast<double>(rising[j + 1] - rising[j]) - period) <= period * 0.05;
        }
        for (std::size_t i = rising[k]; i < rising[k + 4]; ++i) peak = std::max(peak, std::abs(int{mixed[2 * i]}));
        if (steady && peak >= kSoundPeak) return static_cast<std::int64_t>(rising[k]);
    }
    return -1;
}

// A movie of two or three tones, each part at a time the file gives it, played from the
// start and again from each of `seeks_ms` (as a picture of 25 a second).
struct TimedCase {
    const char* name;
    SoundPartsMovie movie;
    std::vector<int> seeks_ms;
    // The file's times jump (an hour on, or back) where a part starts: the parts then play
    // one after another as decoded, from where the first one's time puts it.
    bool straight_on = false;
};

std::vector<TimedCase> TimedCases() {
    // 441 Hz, 735 Hz, then 588 Hz, a second each of MP2 (frames of 1,152 samples, 26 ms):
    // the second starts at 1.019 s, the third at 2.038 s. Packets 19 to 38 (0.496 s to
    // 1.019 s) are the end of the first.
    const std::vector<SoundPart> three = {{44100, 2, 441, 1000}, {44100, 2, 735, 1000}, {44100, 2, 588, 1000}};
    std::vector<TimedCase> cases;
    for (const char* container : {"matroska", "mpegts", "mpeg"}) {
        TimedCase removed{nullptr, {container, "mpeg4", "mp2", three}, {760, 1200}};
        removed.movie.removed_from = 19;
        removed.movie.removed_count = 20;
        TimedCase damaged = removed;
        damaged.movie.removed_count = 0;
        damaged.movie.damaged_from = 19;
        damaged.movie.damaged_count = 20;
        cases.push_back(removed);
        cases.push_back(damaged);
    }
    static const char* const kNames[] = {"RemovedPacketsInMatroska", "DamagedFramesInMatroska", "RemovedPacketsInMpegTs",
                                         "DamagedFramesInMpegTs",    "RemovedPacketsInMpegPs",  "DamagedFramesInMpegPs"};
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i].name = kNames[i];
    // FLAC whose second second is at 250 kHz, beyond the rates played: its frames are dropped.
    cases.push_back({"FramesOutsideTheBoundsInMatroska",
                     {"matroska", "mpeg4", "flac", {{44100, 2, 441, 1000}, {250000, 2, 441, 1000}, {44100, 2, 735, 1000}}},
                     {1400, 2200}});
    {
        TimedCase c{"TimesJumpingAnHourOn", {"matroska", "mpeg4", "mp2", three}, {}, true};
        c.movie.parts[1].shift_ms = 3600 * 1000;
        cases.push_back(c);
    }
    {
        // The first part's times are 1.5 s late, the second's where they would be: the second
        // plays after the first, and a gap in it (packets 50 to 69) is silence on that time
        // line, so that the third starts 1.5 s after its time in the file.
        TimedCase c{"TimesGoingBackOneAndAHalfSeconds",
                    {"matroska", "mpeg4", "mp2", {{44100, 2, 441, 1000}, {44100, 2, 735, 1000}, {44100, 2, 588, 2000}}},
                    {},
                    true};
        c.movie.parts[0].shift_ms = 1500;
        c.movie.removed_from = 50;
        c.movie.removed_count = 20;
        cases.push_back(c);
    }
    return cases;
}

void PrintTo(const TimedCase& c, std::ostream* out) { *out << c.name; }

class MediaSoundTimes : public MediaSoundFrames, public ::testing::WithParamInterface<TimedCase> {};

// Every tone starts at the clock time its file gives it (within 50 ms): where sound is
// missing, whether its packets are absent, rejected by the decoder or of frames outside the
// bounds, the track is silent for as long, from the start and after a seek into and past
// the gap. Times that jump an hour on or go back keep the sound playing on.
TEST_P(MediaSoundTimes, EachToneStartsAtItsTime) {
    const TimedCase& c = GetParam();
    std::vector<std::int64_t> starts_us;
    const std::vector<std::uint8_t> bytes = MakeSoundPartsFile(c.movie, &starts_us);
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(starts_us.size(), c.movie.parts.size());
    // Where each tone is due on the clock (ms); a part beyond the rates played is not heard.
    std::vector<double> due_ms;
    for (std::size_t k = 0; k < starts_us.size(); ++k) {
        const SoundPart& part = c.movie.parts[k];
        const std::int64_t unshifted = starts_us[k] - std::int64_t{part.shift_ms} * 1000;
        due_ms.push_back(part.rate > 200000 ? -1
                         : c.straight_on  ? (unshifted + std::int64_t{c.movie.parts[0].shift_ms} * 1000) / 1000.0
                                          : starts_us[k] / 1000.0);
    }
    // The movie ends with its pictures, as long as the parts together.
    int pictures_ms = 0;
    for (const SoundPart& part : c.movie.parts) pictures_ms += part.ms;
    const int length_ms = pictures_ms + 500;
    WriteFileBytes("timed.bin", bytes);
    std::vector<int> from_ms = {0};
    from_ms.insert(from_ms.end(), c.seeks_ms.begin(), c.seeks_ms.end());
    for (const int from : from_ms) {
        SCOPED_TRACE("played from " + std::to_string(from) + " ms");
        const int movie = Play("timed.bin");
        ASSERT_GE(movie, 0) << ReadTestLogWithoutStamps();
        ASSERT_TRUE(MediaStreamHasSound(GetMovieRecord(movie)->media));
        if (from > 0) {
            ASSERT_EQ(SeekMovieFrame(movie, from / 40), 0);
            audio_.TakeMixed();
        }
        Mixed mixed;
        Pass(movie, length_ms - from, mixed);
        if (c.straight_on) {
            // All of the sound from where the first part starts to the end of the pictures, but
            // for the packets removed (frames of 1,152 samples at 44.1 kHz).
            const double removed_ms = c.movie.removed_count * 1152 / 44.1;
            EXPECT_NEAR(SoundSeconds(mixed),
                        (pictures_ms - std::max(from, c.movie.parts[0].shift_ms) - removed_ms) / 1000.0, 0.15);
        }
        std::size_t search = 0;
        for (std::size_t k = 0; k < due_ms.size(); ++k) {
            // Not heard, started before the seek or due after the end.
            if (due_ms[k] < from + 20 || due_ms[k] > pictures_ms - 100) continue;
            SCOPED_TRACE("tone " + std::to_string(k) + " of " + std::to_string(c.movie.parts[k].tone) + " Hz");
            const std::int64_t start = ToneStart(mixed, c.movie.parts[k].tone, search);
            ASSERT_GE(start, 0);
            EXPECT_NEAR(from + start / 44.1, due_ms[k], 50);
            search = static_cast<std::size_t>(start);
        }
        ASSERT_EQ(CloseMovie(movie), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Gaps, MediaSoundTimes, ::testing::ValuesIn(TimedCases()),
                         [](const ::testing::TestParamInfo<TimedCase>& info) { return std::string(info.param.name); });

// Bytes this process has read from files so far.
std::uint64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

// Frames dropped as outside the bounds are silence like any other sound: the first play of
// a track whose frames after its first half second are all dropped (two minutes of them)
// fills the buffer a second ahead, as for any track, instead of decoding to the track's end
// before the first picture. The sound's clock then runs through the silence.
TEST_F(MediaSoundFrames, DroppedFramesDoNotHoldUpTheFirstPlay) {
    const std::vector<std::uint8_t> bytes =
        MakeSoundPartsFile({"matroska", "mpeg4", "flac", {{44100, 2, 441, 500}, {250000, 1, 441, 120000}}});
    ASSERT_GT(bytes.size(), 4000000u);
    WriteFileBytes("dropped.mkv", bytes);
    const std::uint64_t before = BytesRead();
    const int movie = Play("dropped.mkv");
    const std::uint64_t read = BytesRead() - before;
    ASSERT_GE(movie, 0) << ReadTestLogWithoutStamps();
    // The two demuxers each read the file's start, and the sound's a second and a half of it
    // (the sound is a fortieth of the file a second).
    EXPECT_LT(read, bytes.size() / 10);
    ASSERT_TRUE(MediaStreamHasSound(GetMovieRecord(movie)->media));
    Mixed mixed;
    Pass(movie, 3000, mixed);
    EXPECT_NEAR(SoundSeconds(mixed), 0.5, 0.02);
    EXPECT_EQ(mixed.size(), 2u * 3 * 44100);
    movie_test::ExpectShows(75);
    EXPECT_TRUE(MediaStreamHasSound(GetMovieRecord(movie)->media));
}

// A frame of another sample format alone gets a resampler of its own: a lossless WavPack
// track of 16-bit, then 32-bit, then float samples (each a second at 44.1 kHz, stereo) plays
// every sample as coded, to within the last bit of 16.
TEST_F(MediaSoundFrames, ATrackChangingOnlyItsSampleFormatPlaysAsCoded) {
    const SoundPartsMovie wavpack{"matroska",
                                  "mpeg4",
                                  "wavpack",
                                  {{44100, 2, 441, 1000, 0, "s16p"},
                                   {44100, 2, 735, 1000, 0, "s32p"},
                                   {44100, 2, 441, 1000, 0, "fltp"}}};
    const std::vector<std::uint8_t> bytes = MakeSoundPartsFile(wavpack);
    ASSERT_FALSE(bytes.empty());
    WriteFileBytes("formats.mkv", bytes);
    const int movie = Play("formats.mkv");
    ASSERT_GE(movie, 0) << ReadTestLogWithoutStamps();
    Mixed mixed;
    Pass(movie, 3500, mixed);
    ASSERT_EQ(mixed.size(), 2u * 3500 * 441 / 10);
    int wrong = 0;
    std::size_t first_wrong = 0;
    for (std::size_t i = 0; i < mixed.size() / 2; ++i) {
        const std::size_t part = i / 44100;
        const int tone = part == 1 ? 735 : 441;
        const double v = 0.5 * std::sin(2 * M_PI * tone * static_cast<double>(i % 44100) / 44100);
        const int want = part < 3 ? static_cast<int>(std::lround(v * 32767)) : 0;
        for (int c = 0; c < 2; ++c) {
            if (std::abs(mixed[2 * i + static_cast<std::size_t>(c)] - want) > 1) {
                if (wrong++ == 0) first_wrong = i;
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "first at output frame " << first_wrong;
}

// Holds the size of the libraries' allocations (av_malloc's) to `bytes` while it lives.
class AllocationLimit {
public:
    explicit AllocationLimit(std::size_t bytes) { av_max_alloc(bytes); }
    ~AllocationLimit() { av_max_alloc(INT_MAX); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

// An error of the decoder that is not a packet's ends the track, also when the decoder gives
// it for a later frame of a packet: here memory for an MP3 frame of 1,152 samples (MPEG-1,
// 44.1 kHz) cannot be had where the frames of 576 (MPEG-2, 22.05 kHz) before and after it
// fit. The sound ends with the frame before, and does not go on with the frames after the
// refused one.
TEST_F(MediaSoundFrames, AnErrorThatIsNotAPacketsEndsTheTrack) {
    // Two seconds at 22.05 kHz (79 frames), two frames at 44.1 kHz joined to the last of
    // those in one packet, then a second at 22.05 kHz; in NUT, whose reader hands packets
    // over as they were written (Matroska's cuts MP3 into frames).
    SoundPartsMovie mp3{"nut", "mpeg4", "libmp3lame",
                        {{22050, 2, 441, 2000}, {44100, 2, 735, 26}, {22050, 2, 588, 1000}}};
    mp3.joined_from = 79;
    mp3.joined_count = 2;
    const std::vector<std::uint8_t> bytes = MakeSoundPartsFile(mp3);
    ASSERT_FALSE(bytes.empty());
    WriteFileBytes("refused.nut", bytes);
    const int movie = Play("refused.nut");
    ASSERT_GE(movie, 0) << ReadTestLogWithoutStamps();
    Mixed mixed;
    {
        // A frame of 576 samples of planar floats takes 2,304 bytes a channel, one of 1,152
        // twice that; a picture's largest plane (64 x 64) and the packets take less than 4,400.
        const AllocationLimit limit(4400);
        Pass(movie, 3000, mixed);
    }
    EXPECT_NEAR(PitchHz(mixed, 100, 1900), 441, 441 * 0.02);
    EXPECT_NEAR(SoundSeconds(mixed), 2.0, 0.1);
    EXPECT_LT(PeakOver(mixed, 2100, 3000), kSoundPeak);
    movie_test::ExpectShows(74);
}

// Nothing the resampler keeps is lost: a track resampled to 44.1 kHz ends with the samples
// its filter still held, and a track whose rate changes plays those of its first part
// before its second. One second at 22.05 kHz plays as 44,100 samples, a second at 44.1 kHz
// after it as 44,100 more; the last sample of each track is far from 0.
TEST_F(MediaSoundFrames, TheResamplersLastSamplesArePlayed) {
    struct Track {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t last_sample;
    };
    const Track tracks[] = {
        {"PCM at 22.05 kHz", MakeOnePacketSoundFile(22050, 22050, 50), 44099},
        {"FLAC at 22.05 kHz, then 44.1 kHz",
         MakeSoundPartsFile({"matroska", "mpeg4", "flac", {{22050, 2, 441, 1000}, {44100, 2, 441, 1000}}}), 88199},
    };
    for (const Track& track : tracks) {
        SCOPED_TRACE(track.name);
        ASSERT_FALSE(track.bytes.empty());
        WriteFileBytes("track.mkv", track.bytes);
        const int movie = Play("track.mkv");
        ASSERT_GE(movie, 0) << ReadTestLogWithoutStamps();
        Mixed mixed;
        Pass(movie, 2500, mixed);
        std::size_t last_sound = 0;
        for (std::size_t i = 0; i < mixed.size() / 2; ++i) {
            if (mixed[2 * i] != 0) last_sound = i;
        }
        EXPECT_EQ(last_sound, track.last_sample);
        ASSERT_EQ(CloseMovie(movie), 0);
    }
}

// A track of up to 64 channels is played when libswresample mixes it down: beyond 8, only
// in a layout that names its channels (AVI's channel mask does; Matroska only counts them).
// Any other track, and one of more than 64 channels, is refused: the movie plays silent,
// with no sound device opened for it.
TEST_F(MediaSoundFrames, ATrackOfMoreThanEightChannelsPlaysWhenItsLayoutNamesThem) {
    struct Channels {
        const char* container;
        int channels;
        std::uint64_t mask;
        bool played;
    };
    const Channels cases[] = {
        {"matroska", 8, 0, true},  {"avi", 9, 0x1FF, true},    {"avi", 18, 0x3FFFF, true},
        {"matroska", 9, 0, false}, {"matroska", 65, 0, false},
    };
    for (const Channels& c : cases) {
        SCOPED_TRACE(std::string(c.container) + ", " + std::to_string(c.channels) + " channels");
        SoundPartsMovie pcm{c.container, "mpeg4", "pcm_s16le", {{44100, c.channels, 441, 1000, c.mask}}};
        const std::vector<std::uint8_t> bytes = MakeSoundPartsFile(pcm);
        ASSERT_FALSE(bytes.empty());
        WriteFileBytes("channels.bin", bytes);
        const int movie = Play("channels.bin");
        ASSERT_GE(movie, 0) << ReadTestLogWithoutStamps();
        EXPECT_EQ(MediaStreamHasSound(GetMovieRecord(movie)->media), c.played);
        Mixed mixed;
        Pass(movie, 1200, mixed);
        EXPECT_NEAR(SoundSeconds(mixed), c.played ? 1.0 : 0.0, 0.02);
        if (c.played) {
            EXPECT_NEAR(PitchHz(mixed, 100, 900), 441, 441 * 0.02);
        }
        ASSERT_EQ(CloseMovie(movie), 0);
    }
}

}  // namespace
