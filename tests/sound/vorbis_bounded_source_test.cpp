// The source as the Ogg Vorbis reader hands it to the library: a seek to a position outside
// the source is refused and leaves the source where it was, over a source whose own seek would
// take the position as its nearest end and answer success (as the engine's memory streams do).
// Through the reader: a file rewritten between the check and the library's open, so that the
// library takes its link's PCM length as 0, makes the library's seek by frame divide 0 by 0
// and ask for a position far past the end; refused there, the seek fails at once, and the
// reader goes on as over a source whose own seek refuses it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/audio/vorbis_bounded_source.h"
#include "platform/vorbis_file.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/support/child_under_x.h"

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

// A file another program rewrites once the check has read it: the source gives `first` until
// it is put back to its start after a read reached the end of the data, then `then`, of the
// same length. Its seek is `seek` over whichever it gives.
struct RewrittenSource {
    OggMemorySource memory;
    const Bytes* then;
    int (*seek)(void*, std::int64_t, int);
    bool read_to_the_end = false;
};

std::size_t RewrittenRead(void* buffer, std::size_t size, std::size_t count, void* source) {
    auto* s = static_cast<RewrittenSource*>(source);
    const std::size_t got = OggMemoryRead(buffer, size, count, &s->memory);
    s->read_to_the_end = s->read_to_the_end || s->memory.at == static_cast<std::int64_t>(s->memory.bytes->size());
    return got;
}

int RewrittenSeek(void* source, std::int64_t offset, int origin) {
    auto* s = static_cast<RewrittenSource*>(source);
    if (s->read_to_the_end && origin == SEEK_SET && offset == 0) s->memory.bytes = s->then;
    return s->seek(&s->memory, offset, origin);
}

long RewrittenTell(void* source) { return OggMemoryTell(&static_cast<RewrittenSource*>(source)->memory); }

// What the reader gives over the rewritten file: 1 where it does not open, 2 where the library
// did not read the rewritten file; else the seek to frame 0's answer, then the bytes of up to 8
// reads of 4 KiB after it, each read's answer before its bytes.
std::vector<long> ReadAfterARewrite(const Bytes& first, const Bytes& then, int (*seek)(void*, std::int64_t, int)) {
    RewrittenSource source{{&first, 0}, &then, seek};
    OggVorbisReader* reader = OggVorbisOpen(&source, {&RewrittenRead, &RewrittenSeek, nullptr, &RewrittenTell});
    if (reader == nullptr) return {1};
    if (OggVorbisPcmTotal(reader, -1) != 0) {
        OggVorbisClose(reader);
        return {2};
    }
    std::vector<long> got = {OggVorbisPcmSeek(reader, 0)};
    std::vector<char> pcm(4096);
    for (int reads = 0; reads < 8; ++reads) {
        int link = 0;
        const long bytes = OggVorbisRead(reader, pcm.data(), static_cast<int>(pcm.size()), &link);
        got.push_back(bytes);
        if (bytes <= 0) break;
        got.insert(got.end(), pcm.begin(), pcm.begin() + bytes);
    }
    OggVorbisClose(reader);
    return got;
}

TEST(VorbisBoundedSource, HoldsTheLibrarysSeeksWithinAFileRewrittenAfterTheCheck) {
    // 6 s of noise (some 96 KB, a link the library's seek divides by its length), and the same
    // with its last page's granule position 0.
    const Bytes first = EncodedNoise(6, 44100, 0.4f, 0x52455752, 0);
    Bytes then = first;
    SetOggGranule(then, OggPageStarts(then).back(), 0);
    ASSERT_TRUE(CheckPasses(first));
    ASSERT_FALSE(CheckPasses(then));
    const std::vector<long> refused = ReadAfterARewrite(first, then, &OggMemorySeek);
    ASSERT_GT(refused.size(), 2u) << "the reader opened the rewritten file: " << refused[0];
    EXPECT_NE(refused[0], 0) << "the seek to frame 0 fails";
    // Over a source whose seek takes any position, in a child: a seek that went on would end
    // there at the test's limit.
    const int status = RunInChild([&] { return ReadAfterARewrite(first, then, &OggMemoryClampingSeek) == refused ? 7 : 3; },
                                  kChildWithExitChecks);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
}  // namespace sound_test
