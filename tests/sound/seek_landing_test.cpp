// Where the library's seek lands. Its open takes each link's PCM length as the granule position
// of the link's last page less the link's first samples; where that is 0 and the link's data
// is 64 KiB or more, a seek into the link divides 0 by 0 and goes on for ever: such a file is
// refused (one of less data is not divided, and loads). Where the page its seek lands on gives
// no packet, it looks back, as far as the link's first data page, for a page with a granule
// position of 0 or more or that starts a packet, and with none goes on from a packet it never
// read: the link's data begins one page after the headers where they all lie on the stream's
// first page (the library's reading of the headers takes in the next page), and a granule
// position below -1 is none to the look-back. Files the check passes are read through and
// sought to every quarter in a child that must end on its own.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/sound/audio_packet_fixture.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/sound/read_in_child.h"
#include "tools/assetgen/ogg_file.h"

namespace sound_test {
namespace {

constexpr std::uint32_t kLandingSerial = 0x4C414E44;

// `seconds` of noise in two channels at `rate` Hz, a page for each packet, as the encoder
// writes it (at 44.1 kHz some 16 KB a second, packets of 300 to 400 bytes).
std::vector<StreamPacket> NoisePackets(double seconds, std::uint32_t serial, int rate = 44100) {
    return PacketsOf(EncodedNoise(seconds, rate, 0.4f, serial, 1));
}

// The identification header alone on the first page, the comment and setup headers on the
// next, then the audio packets from the `first`th on, four a page.
std::vector<PageStart> PagesOfFour(const std::vector<StreamPacket>& packets, std::size_t first = 3) {
    std::vector<std::size_t> values = {0, 1};
    for (std::size_t p = first; p < packets.size(); p += 4) values.push_back(FirstLacingValueOf(packets, p));
    return PagesAt(values);
}

// The noise, its last page's granule position `last_granule` (or as the encoder gave it).
Bytes NoiseWithLastGranule(double seconds, std::uint32_t serial, std::optional<std::int64_t> last_granule) {
    const std::vector<StreamPacket> packets = NoisePackets(seconds, serial);
    std::vector<PageStart> pages = PagesOfFour(packets);
    pages.back().granule = last_granule;
    return OggPagesOf(serial, packets, pages);
}

// A file whose link's data begins one page after the headers: all three on the first page,
// then the first four audio packets on a page with the fourth's granule position, then a page
// of only the first 255 bytes of the fifth (no packet ends there) with that same granule
// position, then the rest four packets a page. `headers_on_one_page` false: the headers as the
// encoder pages them, so the page of four packets is the link's first data page.
Bytes HeadersOnTheFirstPage(bool headers_on_one_page) {
    const std::vector<StreamPacket> packets = NoisePackets(0.5, kLandingSerial);
    if (packets.size() < 12 || packets[7].bytes.size() <= 255) return {};
    const std::size_t fifth = FirstLacingValueOf(packets, 7);
    std::vector<PageStart> pages = {{0}};
    if (!headers_on_one_page) pages.push_back({1});
    pages.push_back({FirstLacingValueOf(packets, 3)});
    pages.push_back({fifth, packets[6].granule});
    for (std::size_t p = 8; p < packets.size(); p += 4) {
        pages.push_back({p == 8 ? fifth + 1 : FirstLacingValueOf(packets, p)});
    }
    return OggPagesOf(kLandingSerial, packets, pages);
}

// The headers as the encoder pages them; then the first four audio packets on a page that says
// it continues a packet (libogg drops the first of them) with a granule position of
// `first_granule`; then the fifth and the first 255 bytes of the sixth on a page that says it
// continues one too, granule position 0 (after a seek's reset libogg drops the fifth, and the
// sixth does not end there: no packet comes out of it); then the rest.
Bytes ContinuedPagesAfterTheHeaders(std::int64_t first_granule) {
    const std::vector<StreamPacket> packets = NoisePackets(0.5, kLandingSerial);
    if (packets.size() < 12 || packets[8].bytes.size() <= 255) return {};
    const std::size_t sixth = FirstLacingValueOf(packets, 8);
    return OggPagesOf(kLandingSerial, packets,
                      {{0},
                       {1},
                       {FirstLacingValueOf(packets, 3), first_granule, true},
                       {FirstLacingValueOf(packets, 7), 0, true},
                       {sixth + 1}});
}

// Four seconds of noise at 96 kHz, four packets a page, with no granule position on any data
// page but the last, which holds the last packet alone, with the granule position of the
// packet before it (the last packet's samples all trimmed); and before that last page a copy
// of the stream's first page, a BOS page of its own stream. The library's open stops counting
// the link's first samples at a BOS page: here it has counted every packet but the last, as
// many samples as the last granule position, and takes the link's PCM length as 0.
Bytes ABosPageOfItsOwnBeforeTheOnlyGranule() {
    const std::vector<StreamPacket> packets = NoisePackets(4, kLandingSerial, 96000);
    if (packets.size() < 8) return {};
    std::vector<PageStart> pages = PagesOfFour(packets, 3);
    while (pages.size() > 2 && pages.back().value >= FirstLacingValueOf(packets, packets.size() - 1)) pages.pop_back();
    for (std::size_t page = 2; page < pages.size(); ++page) pages[page].granule = -1;
    pages.push_back({FirstLacingValueOf(packets, packets.size() - 1), packets[packets.size() - 2].granule});
    Bytes file = OggPagesOf(kLandingSerial, packets, pages);
    const std::vector<std::size_t> starts = OggPageStarts(file);
    if (starts.size() < 4) return {};
    const Bytes first(file.begin(), file.begin() + static_cast<long>(starts[1]));
    file.insert(file.begin() + static_cast<long>(starts.back()), first.begin(), first.end());
    return file;
}

struct LandingCase {
    const char* name;
    Bytes (*file)();
    bool opens;
};

const LandingCase kLandingCases[] = {
    {"SixSecondsWhoseLastGranuleIs0", [] { return NoiseWithLastGranule(6, kLandingSerial, 0); }, false},
    {"SixSecondsAsEncoded", [] { return NoiseWithLastGranule(6, kLandingSerial, std::nullopt); }, true},
    {"HalfASecondWhoseLastGranuleIs0", [] { return NoiseWithLastGranule(0.5, kLandingSerial, 0); }, true},
    {"ChainOfALinkAndOneWhoseLastGranuleIs0",
     [] {
         Bytes chain = NoiseWithLastGranule(1, kLandingSerial, std::nullopt);
         const Bytes second = NoiseWithLastGranule(6, kLandingSerial + 1, 0);
         chain.insert(chain.end(), second.begin(), second.end());
         return chain;
     },
     false},
    {"HeadersOnTheFirstPageAndThenAPageOfNoPacketsEnd", [] { return HeadersOnTheFirstPage(true); }, false},
    {"HeadersOnTwoPagesAndThenAPageOfNoPacketsEnd", [] { return HeadersOnTheFirstPage(false); }, true},
    {"AGranuleOfMinus2BeforeAPageOfNoPacketsOfItsOwn", [] { return ContinuedPagesAfterTheHeaders(-2); }, false},
    {"AGranuleOf0BeforeAPageOfNoPacketsOfItsOwn", [] { return ContinuedPagesAfterTheHeaders(0); }, true},
    {"ABosPageOfItsOwnStreamBeforeTheOnlyGranule", &ABosPageOfItsOwnBeforeTheOnlyGranule, false},
};

void PrintTo(const LandingCase& c, std::ostream* out) { *out << c.name; }

class SeekLanding : public ::testing::TestWithParam<LandingCase> {};

TEST_P(SeekLanding, AFileWhoseSeekCannotEndIsRefused) {
    const LandingCase& c = GetParam();
    const Bytes file = c.file();
    ASSERT_FALSE(file.empty());
    constexpr int kOpened = 7;
    // Over a source whose seek refuses a position outside the data, and over one that takes it
    // as the nearest end, as the engine's memory streams do.
    for (const OggVorbisCallbacks* callbacks : {&kOggMemoryCallbacks, &kOggClampingCallbacks}) {
        const char* const source = callbacks == &kOggMemoryCallbacks ? "refusing seek" : "clamping seek";
        const int status = ReadInAChild(file,
                                        {{ReadFrom::kWhereItIs, 1000},
                                         {ReadFrom::kStart, 1000},
                                         {ReadFrom::kQuarter, 1000},
                                         {ReadFrom::kMiddle, 1000},
                                         {ReadFrom::kThreeQuarters, 1000},
                                         {ReadFrom::kEnd, 1000}},
                                        kOpened, *callbacks);
        ASSERT_TRUE(WIFEXITED(status)) << source << ": status " << status << (WIFSIGNALED(status) ? ", signal " : "")
                                       << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), c.opens ? kOpened : 0) << source;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SeekLanding, ::testing::ValuesIn(kLandingCases),
                         [](const ::testing::TestParamInfo<LandingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sound_test
