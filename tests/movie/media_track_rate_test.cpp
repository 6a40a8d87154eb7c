// The rate a movie's sound track states is held to the rates the engine plays sound at
// (100 to 200,000 samples a second) before the track is converted: a track at another rate
// is refused, and the movie opens and plays without sound, on the clock, with no sound
// device opened for it. However high the rate stated, the opening takes little memory.
// The movie is an Ogg Theora file with a Vorbis track, its Theora header of a version only
// the media player takes and its Vorbis header stating the rate.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/file.h"
#include "engine/movie/movie.h"
#include "engine/movie/movie_record.h"
#include "platform/com.h"
#include "platform/testing/audio_testing.h"
#include "platform/testing/manual_clock.h"
#include "tests/movie/movie_fixtures.h"
#include "tests/support/engine_testing/movie_testing.h"
#include "tests/support/heap_in_use.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_log.h"

namespace {

class MediaTrackRate : public ::testing::Test {
protected:
    void SetUp() override {
        SetupFileAccessTable(nullptr);
        StartTestLog();
        InitYuvToRgbTables();
        CoInitialize(nullptr);
    }
    void TearDown() override {
        CloseAllMovies();
        CoUninitialize();
    }
    ScopedTempDir dir_;
    ManualClock clock_{1000};
    ManualAudio audio_;
};

TEST_F(MediaTrackRate, ATrackAtARateTheEngineDoesNotPlayIsRefusedAndTheMoviePlaysSilent) {
    TheoraFixture fixture;
    fixture.with_vorbis = true;
    fixture.frames = 25;
    const std::vector<std::uint8_t> movie_file = WithTheoraVersionForMediaPlayer(MakeTheoraFile(fixture));
    struct Case {
        std::uint32_t rate;
        bool played;
    };
    const Case cases[] = {
        {44100, true}, {100, true}, {200000, true},
        {99, false}, {200001, false}, {50000000, false}, {1000000000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz");
        WriteFileBytes("movie.ogv", WithVorbisRate(movie_file, c.rate));
        StartTestLog();
        ResetHeapPeak();
        int width = 0, height = 0;
        const int movie = OpenMovie("movie.ogv", &width, &height, 0);
        const std::int64_t peak = HeapPeakSinceReset();
        ASSERT_GE(movie, 0) << ReadTestLogWithoutStamps();
        ASSERT_NE(GetMovieRecord(movie)->media, nullptr);  // played by the media player
        EXPECT_EQ(width, 32);
        EXPECT_EQ(height, 32);
        EXPECT_EQ(MediaStreamHasSound(GetMovieRecord(movie)->media), c.played);
        EXPECT_LT(peak, 16 * 1024 * 1024);
        // A refused track opens no sound device: nothing is mixed while the movie plays,
        // and its picture goes on by the clock.
        PlayMovie(movie, 0);
        UpdateMovieFrame(movie, 0);
        audio_.TakeMixed();
        clock_.AdvanceMs(400);
        EXPECT_EQ(audio_.TakeMixed().empty(), !c.played);
        EXPECT_EQ(ReadTestLogWithoutStamps(), "");
        ASSERT_EQ(CloseMovie(movie), 0);
    }
}

}  // namespace
