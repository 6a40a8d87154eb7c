// The source as the Ogg Vorbis reader hands it to the library: a seek to a position outside
// the source is refused and leaves the source where it was, over a source whose own seek would
// take the position as its nearest end and answer success (as the engine's memory streams do).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "platform/audio/vorbis_bounded_source.h"
#include "tests/sound/ogg_fixture.h"

namespace sound_test {
namespace {

struct BoundedSeekCase {
    int origin;
    std::int64_t offset;
    int answer;
    std::int64_t at;  // where the source stands after the seek
};

// A source of 100 bytes, standing at 40.
const BoundedSeekCase kBoundedSeekCases[] = {
    {SEEK_SET, 0, 0, 0},          {SEEK_SET, 100, 0, 100},       {SEEK_SET, 101, -1, 40},
    {SEEK_SET, -1, -1, 40},       {SEEK_SET, INT64_MAX, -1, 40}, {SEEK_CUR, 60, 0, 100},
    {SEEK_CUR, 61, -1, 40},       {SEEK_CUR, -40, 0, 0},         {SEEK_CUR, -41, -1, 40},
    {SEEK_CUR, INT64_MIN, -1, 40}, {SEEK_END, 0, 0, 100},        {SEEK_END, 1, -1, 40},
    {SEEK_END, -100, 0, 0},       {SEEK_END, -101, -1, 40},      {SEEK_END, INT64_MIN, -1, 40},
    {7, 0, -1, 40},
};

TEST(VorbisBoundedSource, ASeekOutsideTheSourceIsRefusedAndLeavesItWhereItWas) {
    const Bytes bytes(100, 0);
    for (const BoundedSeekCase& c : kBoundedSeekCases) {
        OggMemorySource memory{&bytes, 40};
        audio::VorbisBoundedSource bounded;
        ASSERT_TRUE(audio::BoundVorbisSource(&memory, kOggClampingCallbacks, &bounded));
        ASSERT_EQ(memory.at, 40) << "the source is put back once its end is found";
        EXPECT_EQ(bounded.end, 100);
        EXPECT_EQ(audio::VorbisBoundedSeek(&bounded, c.offset, c.origin), c.answer)
            << "origin " << c.origin << ", offset " << c.offset;
        EXPECT_EQ(memory.at, c.at) << "origin " << c.origin << ", offset " << c.offset;
        EXPECT_EQ(audio::VorbisBoundedTell(&bounded), c.at);
    }
}

TEST(VorbisBoundedSource, ReadsAndClosesThroughTheCallersSource) {
    const Bytes bytes = {1, 2, 3, 4, 5};
    OggMemorySource memory{&bytes, 0};
    OggVorbisCallbacks callbacks = kOggClampingCallbacks;
    static int closed = 0;
    callbacks.close = [](void* source) {
        closed = static_cast<OggMemorySource*>(source)->bytes->size() == 5 ? 1 : -1;
        return 0;
    };
    audio::VorbisBoundedSource bounded;
    ASSERT_TRUE(audio::BoundVorbisSource(&memory, callbacks, &bounded));
    unsigned char got[8] = {};
    ASSERT_EQ(audio::VorbisBoundedSeek(&bounded, 3, SEEK_SET), 0);
    EXPECT_EQ(audio::VorbisBoundedRead(got, 1, 8, &bounded), 2u);
    EXPECT_EQ(got[0], 4);
    EXPECT_EQ(got[1], 5);
    EXPECT_EQ(audio::VorbisBoundedClose(&bounded), 0);
    EXPECT_EQ(closed, 1);
    // A source with no seek is none the library can be handed.
    callbacks.seek = nullptr;
    EXPECT_FALSE(audio::BoundVorbisSource(&memory, callbacks, &bounded));
}

}  // namespace
}  // namespace sound_test
