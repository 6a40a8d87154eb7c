// Chained Ogg Vorbis files (streams of their own serial numbers one after another, as
// concatenated encoder outputs are): the converter plays every link from the first, and
// ends where a link of another format than the first starts, with a log line; a file whose
// later link is damaged is refused, loaded again and again without a leak.
#include <sys/wait.h>

#include <fstream>
#include <string>

#include "engine/include/vomur.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/support/child_under_x.h"
#include "tests/support/engine_session.h"

namespace sound_test {
namespace {

struct Link {
    int channels;
    int rate;
    int frames;
};

constexpr Link kShort = {2, 44100, 44100};   // a second: one audio page
constexpr Link kLong = {2, 44100, 132300};   // three seconds
constexpr Link kMono = {1, 22050, 22050};    // a second of another format
constexpr int kFirstSerial = 0x43484E30;

// A link of a tone per channel, paged as libogg fills its pages (as an encoder writes a file).
Bytes EncodeLink(const Link& link, int serial) {
    std::vector<std::vector<float>> channels(static_cast<std::size_t>(link.channels),
                                             std::vector<float>(static_cast<std::size_t>(link.frames)));
    for (std::size_t c = 0; c < channels.size(); ++c) {
        for (std::size_t i = 0; i < channels[c].size(); ++i) {
            channels[c][i] = 0.3f * static_cast<float>(std::sin(static_cast<double>(i) * 0.02 * (c + 1) + serial % 7));
        }
    }
    return EncodeOggVorbis(channels, {link.rate, 0.1f, serial, 0});
}

Bytes Chain(const std::vector<Link>& links) {
    Bytes file;
    for (std::size_t i = 0; i < links.size(); ++i) {
        const Bytes link = EncodeLink(links[i], kFirstSerial + static_cast<int>(i));
        file.insert(file.end(), link.begin(), link.end());
    }
    return file;
}

struct ChainCase {
    const char* name;
    std::vector<Link> links;
    std::size_t played;  // the links that play: up to the first of another format
    const char* log;     // what the opening writes to the log (CP932, CR LF)
};

const char kMonoLinkLine[] =
    "Ｏｇｇ Ｖｏｒｂｉｓの2番目のリンクは1チャンネル 22050Hzで"
    "先頭と形式が異なるため、その前で再生を終えます\r\n";
const char kThirdMonoLinkLine[] =
    "Ｏｇｇ Ｖｏｒｂｉｓの3番目のリンクは1チャンネル 22050Hzで"
    "先頭と形式が異なるため、その前で再生を終えます\r\n";

const ChainCase kChainCases[] = {
    {"ShortThenLong", {kShort, kLong}, 2, ""},
    {"ShortLongShort", {kShort, kLong, kShort}, 3, ""},
    {"ShortThenMono", {kShort, kMono}, 1, kMonoLinkLine},
    {"ShortLongMono", {kShort, kLong, kMono}, 2, kThirdMonoLinkLine},
    {"ShortMonoLong", {kShort, kMono, kLong}, 1, kMonoLinkLine},
};

void PrintTo(const ChainCase& c, std::ostream* out) { *out << c.name; }

class ChainedOggTest : public SoundTest, public ::testing::WithParamInterface<ChainCase> {};

// The PCM is each played link's, decoded alone, one after another: the first link is
// heard first, and no link is heard in another's format.
TEST_P(ChainedOggTest, PlaysEveryLinkFromTheFirstUpToAnotherFormat) {
    const ChainCase& k = GetParam();
    Bytes expected;
    for (std::size_t i = 0; i < k.played; ++i) {
        MemoryConverter alone(EncodeLink(k.links[i], kFirstSerial + static_cast<int>(i)));
        ASSERT_EQ(alone.result(), 0);
        const Bytes pcm = alone.ReadAll();
        ASSERT_EQ(pcm.size(), static_cast<std::size_t>(k.links[i].frames) * k.links[i].channels * 2);
        expected.insert(expected.end(), pcm.begin(), pcm.end());
    }
    StartTestLog();
    MemoryConverter chained(Chain(k.links));
    ASSERT_EQ(chained.result(), 0);
    EXPECT_EQ(ReadTestLogWithoutStamps(), k.log);
    EXPECT_EQ(chained.record()->format.nChannels, 2);
    EXPECT_EQ(chained.record()->format.nSamplesPerSec, 44100u);
    EXPECT_EQ(chained.record()->data_bytes, expected.size());
    EXPECT_EQ(chained.ReadAll(), expected);
    // Decoded whole, as a loaded sound is.
    WAVEFORMATEX format{};
    unsigned char* block = nullptr;
    std::uint32_t bytes = 0;
    ASSERT_EQ(DecodeSoundConverterToPcm(chained.record(), &format, &block, &bytes), 0);
    const Bytes whole(block, block + bytes);
    TrackedFree(block);
    EXPECT_EQ(whole, expected);
    // Sought into the last played link and read to the end.
    const std::uint32_t frame = static_cast<std::uint32_t>(expected.size() / 4 - 1000);
    SeekSoundConverter(chained.record(), frame);
    EXPECT_EQ(chained.ReadAll(), Bytes(expected.end() - 4000, expected.end()));
}

INSTANTIATE_TEST_SUITE_P(Files, ChainedOggTest, ::testing::ValuesIn(kChainCases),
                         [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// Where the link that starts with the BOS page at page `bos` has its first audio page:
// after its identification page and the page of its comment and setup headers.
std::size_t FirstAudioPage(const std::vector<std::size_t>& starts, std::size_t bos) { return starts[bos + 2]; }

// The page index of each link's BOS page.
std::vector<std::size_t> LinkStarts(const Bytes& file, const std::vector<std::size_t>& starts) {
    std::vector<std::size_t> links;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if ((file[starts[i] + 5] & 0x02) != 0) links.push_back(i);
    }
    return links;
}

// A chained file whose later link the library's open takes in part and then fails on: it
// keeps that link's headers (and its list of serial numbers) when it gives up.
struct DamageCase {
    const char* name;
    Bytes (*make)();
};

const DamageCase kDamageCases[] = {
    // The second link's first audio page names a stream no first page started.
    {"SecondLinkPageOfAnotherSerial",
     [] {
         Bytes file = Chain({kShort, kShort});
         const std::vector<std::size_t> starts = OggPageStarts(file);
         SetOggSerial(file, FirstAudioPage(starts, LinkStarts(file, starts)[1]), 0x0BADF00D);
         return file;
     }},
    // The middle link's first audio page no longer starts with the capture pattern.
    {"MiddleLinkPageNotAPage",
     [] {
         Bytes file = Chain({kShort, kShort, kShort});
         const std::vector<std::size_t> starts = OggPageStarts(file);
         file[FirstAudioPage(starts, LinkStarts(file, starts)[1]) + 3] = 'T';
         return file;
     }},
    // The file ends inside the second link's setup header.
    {"SecondLinkSetupHeaderCut",
     [] {
         Bytes file = Chain({kShort, kShort});
         const std::vector<std::size_t> starts = OggPageStarts(file);
         file.resize(starts[LinkStarts(file, starts)[1] + 1] + 200);
         return file;
     }},
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class DamagedChainedOgg : public ::testing::TestWithParam<DamageCase> {};

// 200 loads in a child of its own, whose leak check at its exit fails the case.
TEST_P(DamagedChainedOgg, IsRefusedAndLoadsAgainWithoutALeak) {
    engine_test::EngineSession session;
    const Bytes file = GetParam().make();
    session.dir().WriteFile("chained.ogg", std::string(file.begin(), file.end()));
    const std::string result_path = (session.dir().path() / "result").string();
    const int status = RunInChild([&] {
        ManualAudio audio;
        if (ApiInitializeLibrary() != 0) return 3;
        std::string results;
        for (int i = 0; i < 200; ++i) {
            const int handle = ApiLoadSoundFile("chained.ogg", 1, -1);
            if (i == 0 || handle != -1) results += std::to_string(handle) + " ";
        }
        std::ofstream(result_path) << results;
        return ApiTerminateLibrary() == 0 ? 0 : 5;
    }, kChildWithExitChecks);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(session.dir().ReadFile("result"), "-1 ");
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedChainedOgg, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sound_test
