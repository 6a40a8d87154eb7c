// The budget of bytes each call into the library may read between two of its seeks (the
// reader's bounded source): past it the source answers the end of the data for the rest of
// the call, and the call fails as over a damaged file. Over the Ogg Vorbis files the tests
// make and the game's own, the budgets are never met: each kind of call reads at most a
// fraction of its budget, and the figures are printed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/audio/vorbis_bounded_source.h"
#include "tests/sound/audio_packet_fixture.h"
#include "tests/sound/bounded_reads_fixture.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/sound/setup_header_fixture.h"

namespace sound_test {
namespace {

// Every call's budget: 16 MiB.
constexpr std::uint64_t kBudget = std::uint64_t{16} << 20;

const audio::VorbisCall kCalls[] = {audio::VorbisCall::kOpen, audio::VorbisCall::kRead, audio::VorbisCall::kSeek};

// Reads of 1 MiB from a source of 17 MiB, for each kind of call: the budget's bytes are
// given, then nothing for the rest of the call, even after a seek; a seek before the budget is
// met starts its count again, and so does the next call; a read that asks for more than is
// left gets what is left.
TEST(VorbisCallBudget, EachCallReadsItsBudgetBetweenTwoSeeksAndThenNothing) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    const Bytes bytes(17 * kMiB, 7);
    std::vector<unsigned char> buffer(2 * kMiB);
    for (const audio::VorbisCall kind : kCalls) {
        const std::string name = "call " + std::to_string(static_cast<int>(kind));
        OggMemorySource memory{&bytes, 0};
        audio::VorbisBoundedSource source;
        ASSERT_TRUE(audio::BoundVorbisSource(&memory, kOggMemoryCallbacks, &source));
        const auto read = [&](std::size_t wanted, int times) {
            std::uint64_t got = 0;
            for (int n = 0; n < times; ++n) got += audio::VorbisBoundedRead(buffer.data(), 1, wanted, &source);
            return got;
        };
        audio::StartVorbisCall(&source, kind);
        EXPECT_EQ(read(kMiB, 16), kBudget) << name;
        EXPECT_FALSE(source.cut) << name;
        EXPECT_EQ(read(1, 1), 0u) << name;
        EXPECT_TRUE(source.cut) << name;
        ASSERT_EQ(audio::VorbisBoundedSeek(&source, 0, SEEK_SET), 0) << name;
        EXPECT_EQ(read(kMiB, 1), 0u) << name << ": a seek after the cut";
        audio::StartVorbisCall(&source, kind);
        EXPECT_FALSE(source.cut) << name;
        EXPECT_EQ(read(kMiB, 15), 15 * kMiB) << name;
        ASSERT_EQ(audio::VorbisBoundedSeek(&source, 0, SEEK_SET), 0) << name;
        EXPECT_EQ(read(kMiB, 16), kBudget) << name << ": a seek starts the count again";
        EXPECT_FALSE(source.cut) << name;
        audio::StartVorbisCall(&source, kind);
        ASSERT_EQ(audio::VorbisBoundedSeek(&source, 0, SEEK_SET), 0) << name;
        EXPECT_EQ(read(kMiB, 15), 15 * kMiB) << name;
        EXPECT_EQ(read(2 * kMiB, 1), kMiB) << name;
        EXPECT_FALSE(source.cut) << name;
        EXPECT_EQ(read(2 * kMiB, 1), 0u) << name;
        EXPECT_TRUE(source.cut) << name;
    }
}

// The Ogg Vorbis files of the tests: the game's own; the encoder's at low and high quality,
// paged as libogg fills pages, one and four packets a page; a chain of 50 links; a tag of
// 7.7 MB and an audio packet of 5 MB, the largest the check lets a link hold; each opened,
// read through and sought in 6 places, none of its calls cut, each read through to its end.
// The most that one call of each kind read is printed: each is under half its budget.
struct CorpusFile {
    std::string name;
    Bytes bytes;
};

std::vector<CorpusFile> Corpus() {
    std::vector<CorpusFile> files;
    for (const auto& entry : std::filesystem::directory_iterator(VOMUR_DAT_DIR)) {
        if (entry.path().extension() == ".ogg") files.push_back({entry.path().filename().string(), ReadFileBytes(entry.path().string())});
    }
    files.push_back({"stereo tone", EncodeStereoOggVorbis(44100, 44100)});
    files.push_back({"noise, quality 0.4", EncodedNoise(4, 44100, 0.4f, 0x434F5231, 0)});
    files.push_back({"noise, quality 1, a packet a page", EncodedNoise(2, 44100, 1.0f, 0x434F5232, 1)});
    files.push_back({"noise, 22,050 Hz, four packets a page", EncodedNoise(3, 22050, 0.7f, 0x434F5233, 4)});
    files.push_back({"a chain of 50 links", ChainOfCopies(EncodeStereoOggVorbis(4410), 50)});
    const Bytes tone = EncodeStereoOggVorbis(44100, 44100);
    std::optional<Headers> headers = ReadHeaders(tone);
    if (headers) {
        headers->comment = CommentHeader(9, 1, 7700000);
        files.push_back({"a tag of 7.7 MB", FileWithHeadersInPages(tone, *headers, 255 * 255)});
    }
    files.push_back({"an audio packet of 5 MB", WithFirstAudioPacketPadded(tone, 5000000, 255)});
    return files;
}

TEST(VorbisCallBudget, NoCallOfTheTestsFilesMeetsItsBudget) {
    BoundedReads most;
    for (const CorpusFile& file : Corpus()) {
        ASSERT_FALSE(file.bytes.empty()) << file.name;
        ASSERT_TRUE(CheckPasses(file.bytes)) << file.name;
        const BoundedReads got = ReadThroughTheBound(file.bytes, 6);
        EXPECT_TRUE(got.opened) << file.name;
        EXPECT_FALSE(got.cut) << file.name;
        EXPECT_EQ(got.frames, got.total) << file.name;
        std::cout << file.name << ": " << file.bytes.size() << " bytes; most read by the open " << got.open
                  << ", a read " << got.read << ", a seek " << got.seek << "\n";
        most.open = std::max(most.open, got.open);
        most.read = std::max(most.read, got.read);
        most.seek = std::max(most.seek, got.seek);
    }
    std::cout << "most read by the open " << most.open << ", a read " << most.read << ", a seek " << most.seek << "\n";
    for (const std::uint64_t figure : {most.open, most.read, most.seek}) EXPECT_LT(figure, kBudget / 2);
}

}  // namespace
}  // namespace sound_test
