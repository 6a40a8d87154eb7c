// A movie's clock once its sound track has no more to play, on the manual clock: the
// clock runs on from where the sound left it, counted from the moment it did, whichever
// way the sound came to its end (played out while looked at, played out unseen for longer
// than the sound's buffer, a seek past its end while running or paused, a run after a
// pause past its end), and a movie without sound keeps the same clock. The movie is 6 s of
// pictures with 2 s of exact (16-bit PCM) sound.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/media_stream.h"
#include "platform/testing/audio_testing.h"
#include "platform/testing/manual_clock.h"
#include "tests/movie/movie_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

enum class Act { kRun, kPause, kSeek, kWait, kLook };
struct Step {
    Act act;
    int ms;  // kSeek: the stream time sought; kWait: the time let pass; kLook: the clock expected
};
struct ClockCase {
    const char* name;
    bool with_sound;  // 2 s of sound under the 6 s of pictures, or none
    std::vector<Step> steps;
    bool sound_at_end;  // the sound still keeps the clock after the last step
};

// The stream clock is in 100 ns; the manual clock moves in whole milliseconds and the
// sound in whole samples of 10 ms steps, so the clock is expected to the millisecond.
// While the sound plays it is looked at every 500 ms, within the second written ahead of
// it: a sound left longer than that runs dry and stands, which is not its end.
constexpr std::int64_t kToleranceUnits = 10000;  // 1 ms

// Run and looked at every 500 ms to 1.5 s, where all of the sound has been written, then
// `more`.
std::vector<Step> PlayedTo1500Then(std::vector<Step> more) {
    std::vector<Step> steps = {{Act::kRun, 0},      {Act::kWait, 500}, {Act::kLook, 500}, {Act::kWait, 500},
                               {Act::kLook, 1000}, {Act::kWait, 500}, {Act::kLook, 1500}};
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

const ClockCase kCases[] = {
    {"SoughtPastTheSoundsEndWhileRunningAndLookedAtTwoSecondsLater",
     true,
     {{Act::kRun, 0}, {Act::kWait, 500}, {Act::kLook, 500}, {Act::kSeek, 3000}, {Act::kWait, 2000},
      {Act::kLook, 5000}, {Act::kWait, 500}, {Act::kLook, 5500}},
     false},
    {"SoughtPastTheSoundsEndWhilePausedThenRun",
     true,
     {{Act::kSeek, 3000}, {Act::kLook, 3000}, {Act::kWait, 1000}, {Act::kLook, 3000}, {Act::kRun, 0},
      {Act::kWait, 2000}, {Act::kLook, 5000}},
     false},
    {"SoughtPastTheSoundsEndAndLookedAtAtOnce",
     true,
     {{Act::kRun, 0}, {Act::kSeek, 3000}, {Act::kLook, 3000}, {Act::kWait, 2000}, {Act::kLook, 5000}},
     false},
    {"SoundPlaysOutWhileLookedAt", true, PlayedTo1500Then({{Act::kWait, 2000}, {Act::kLook, 3500}}), false},
    // The sound's buffer holds 4 s: the cursor has gone round it since the last look.
    {"SoundPlaysOutUnseenForLongerThanItsBuffer", true, PlayedTo1500Then({{Act::kWait, 5000}, {Act::kLook, 6500}}),
     false},
    {"SoughtBeforeTheSoundsEndThenRunPastIt",
     true,
     {{Act::kRun, 0}, {Act::kSeek, 1500}, {Act::kWait, 1000}, {Act::kLook, 2500}, {Act::kWait, 1500},
      {Act::kLook, 4000}},
     false},
    {"PausedPastTheSoundsEndAndRunAgain",
     true,
     PlayedTo1500Then({{Act::kWait, 1000}, {Act::kLook, 2500}, {Act::kPause, 0}, {Act::kWait, 1000}, {Act::kLook, 2500},
                       {Act::kRun, 0}, {Act::kWait, 1000}, {Act::kLook, 3500}}),
     false},
    // Back inside the sound, the sound keeps the clock again.
    {"SoughtPastTheSoundsEndThenBackIntoIt",
     true,
     {{Act::kRun, 0}, {Act::kSeek, 3000}, {Act::kWait, 1000}, {Act::kLook, 4000}, {Act::kSeek, 500},
      {Act::kWait, 500}, {Act::kLook, 1000}, {Act::kWait, 500}, {Act::kLook, 1500}},
     true},
    {"WithoutSound",
     false,
     {{Act::kRun, 0}, {Act::kWait, 500}, {Act::kLook, 500}, {Act::kSeek, 3000}, {Act::kWait, 2000},
      {Act::kLook, 5000}},
     false},
};

class MediaClockAfterSound : public ::testing::TestWithParam<ClockCase> {
protected:
    void SetUp() override { CoInitialize(nullptr); }
    void TearDown() override { CoUninitialize(); }
    ScopedTempDir dir_;
    ManualClock clock_{1000};
    ManualAudio audio_;
};

TEST_P(MediaClockAfterSound, TheClockRunsOnFromWhereTheSoundLeftIt) {
    const ClockCase& c = GetParam();
    const std::vector<std::uint8_t> bytes =
        MakeFfmpegFile("mov", "mpeg4", 64, 48, 150, 25, c.with_sound ? "pcm_s16le" : nullptr, 2000);
    ASSERT_FALSE(bytes.empty());
    WriteFileBytes("movie.mov", bytes);
    MediaStreamError error = kMediaStreamOk;
    MediaStream* stream = MediaStreamOpen("movie.mov", &error);
    ASSERT_NE(stream, nullptr) << error;
    ASSERT_EQ(MediaStreamHasSound(stream), c.with_sound);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        switch (step.act) {
            case Act::kRun: MediaStreamRun(stream); break;
            case Act::kPause: MediaStreamPause(stream); break;
            case Act::kSeek: ASSERT_EQ(MediaStreamSeek(stream, std::int64_t{step.ms} * 10000), 0); break;
            case Act::kWait:
                clock_.AdvanceMs(static_cast<std::uint32_t>(step.ms));
                audio_.TakeMixed();
                break;
            case Act::kLook:
                EXPECT_NEAR(MediaStreamGetTime(stream), std::int64_t{step.ms} * 10000, kToleranceUnits);
                break;
        }
    }
    EXPECT_EQ(MediaStreamHasSound(stream), c.sound_at_end);
    MediaStreamClose(stream);
}

INSTANTIATE_TEST_SUITE_P(Cases, MediaClockAfterSound, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

}  // namespace
