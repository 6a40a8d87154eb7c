// Chained Ogg Vorbis files (streams of their own serial numbers one after another, as
// concatenated encoder outputs are): a file whose later link is damaged is refused, loaded
// again and again without a leak.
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

constexpr Link kShort = {2, 44100, 44100};  // a second: one audio page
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
