// Chained Ogg Vorbis files (streams of their own serial numbers one after another, as
// concatenated encoder outputs are): the converter plays every link from the first, and
// ends where a link of another format than the first starts, with a log line; a file whose
// later link is damaged, or whose link between the first and the last gives the library no
// granule position to measure it by, is refused, loaded again and again without a leak;
// the chains the library opens without such a position at either end still load. A file
// whose last page is the first link's is one link to the library, whatever other link's
// pages lie before it: it loads, and the open reads its pages once besides its first pages
// and last 64 KiB.
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/vorbis_file.h"
#include "tests/sound/load_in_child.h"
#include "tests/sound/ogg_fixture.h"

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

// A link of a tone per channel, paged as libogg fills its pages (as an encoder writes a
// file), or with a page after every `packets_per_page` audio packets.
Bytes EncodeLink(const Link& link, int serial, int packets_per_page = 0, float quality = 0.1f) {
    std::vector<std::vector<float>> channels(static_cast<std::size_t>(link.channels),
                                             std::vector<float>(static_cast<std::size_t>(link.frames)));
    for (std::size_t c = 0; c < channels.size(); ++c) {
        for (std::size_t i = 0; i < channels[c].size(); ++i) {
            channels[c][i] = 0.3f * static_cast<float>(std::sin(static_cast<double>(i) * 0.02 * (c + 1) + serial % 7));
        }
    }
    return EncodeOggVorbis(channels, {link.rate, quality, serial, packets_per_page});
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

// The links encoded one by one (link i under serial kFirstSerial + i) in pages of four
// audio packets, those numbered in `edited` passed through `edit`, one after another.
Bytes EditedChain(const std::vector<Link>& links, const std::vector<std::size_t>& edited, Bytes (*edit)(Bytes link)) {
    Bytes file;
    for (std::size_t i = 0; i < links.size(); ++i) {
        Bytes link = EncodeLink(links[i], kFirstSerial + static_cast<int>(i), 4);
        if (std::find(edited.begin(), edited.end(), i) != edited.end()) link = edit(std::move(link));
        file.insert(file.end(), link.begin(), link.end());
    }
    return file;
}

// The link's identification page and the page of its comment and setup headers, as the
// encoder writes them, and no audio.
Bytes HeaderPagesOnly(Bytes link) {
    link.resize(OggPageStarts(link)[2]);
    return link;
}

// Every page after the two header pages without a granule position (-1).
Bytes AudioGranulesUnset(Bytes link) {
    const std::vector<std::size_t> starts = OggPageStarts(link);
    for (std::size_t i = 2; i < starts.size(); ++i) SetOggGranule(link, starts[i], ~0ull);
    return link;
}

// The page at `page` and the next made one (the next one's granule position and end-of-
// stream flag, both segment tables and bodies), the later pages numbered again; a link of
// one stream.
Bytes MergeWithNextPage(Bytes link, std::size_t page) {
    const std::vector<std::size_t> starts = OggPageStarts(link);
    const std::size_t first = starts[page];
    const std::size_t second = starts[page + 1];
    const std::size_t first_segments = link[first + 26];
    const std::size_t second_segments = link[second + 26];
    Bytes merged(link.begin() + first, link.begin() + first + kOggPageHeaderBytes);
    std::copy_n(link.begin() + second + kOggGranuleAt, 8, merged.begin() + kOggGranuleAt);
    merged[5] = static_cast<unsigned char>(merged[5] | (link[second + 5] & 0x04));
    merged[26] = static_cast<unsigned char>(first_segments + second_segments);
    const auto table = [&](std::size_t at, std::size_t n) { return link.begin() + at + kOggPageHeaderBytes + n; };
    merged.insert(merged.end(), table(first, 0), table(first, first_segments));
    merged.insert(merged.end(), table(second, 0), table(second, second_segments));
    merged.insert(merged.end(), table(first, first_segments), link.begin() + second);
    merged.insert(merged.end(), table(second, second_segments), link.begin() + second + OggPageBytes(link, second));
    Bytes out(link.begin(), link.begin() + first);
    out.insert(out.end(), merged.begin(), merged.end());
    out.insert(out.end(), link.begin() + second + OggPageBytes(link, second), link.end());
    SetOggPageCrc(out, first);
    const std::vector<std::size_t> pages = OggPageStarts(out);
    for (std::size_t i = page + 1; i < pages.size(); ++i) {
        for (std::size_t b = 0; b < 4; ++b) out[pages[i] + 18 + b] = static_cast<unsigned char>(i >> (8 * b));
        SetOggPageCrc(out, pages[i]);
    }
    return out;
}

// A page of the stream `serial` holding one 20-byte packet.
Bytes OtherStreamPage(std::uint32_t serial, std::uint32_t sequence, bool bos, std::uint64_t granule) {
    Bytes page(kOggPageHeaderBytes, 0);
    std::memcpy(page.data(), "OggS", 4);
    page[5] = bos ? 0x02 : 0x00;
    for (std::size_t b = 0; b < 4; ++b) page[18 + b] = static_cast<unsigned char>(sequence >> (8 * b));
    page[26] = 1;
    page.push_back(20);
    page.resize(page.size() + 20, 'x');
    SetOggSerial(page, 0, serial);
    SetOggGranule(page, 0, granule);
    return page;
}

// The link with a second stream beside its Vorbis stream: the other stream's first page
// after the Vorbis identification page, then one of its pages with the granule position
// `granule` after each Vorbis page.
Bytes WithOtherStream(Bytes link, std::uint64_t granule) {
    const std::vector<std::size_t> starts = OggPageStarts(link);
    const std::uint32_t other = 0x4F544852;
    Bytes out(link.begin(), link.begin() + starts[1]);
    const Bytes first = OtherStreamPage(other, 0, true, 0);
    out.insert(out.end(), first.begin(), first.end());
    for (std::size_t i = 1; i < starts.size(); ++i) {
        out.insert(out.end(), link.begin() + starts[i], link.begin() + starts[i] + OggPageBytes(link, starts[i]));
        const Bytes page = OtherStreamPage(other, static_cast<std::uint32_t>(i), false, granule);
        out.insert(out.end(), page.begin(), page.end());
    }
    return out;
}

// The identification header says one channel: the setup header, written for two, does not
// read (the links of one encoder before it had the same setup header and two channels).
Bytes IdentifiedAsMono(Bytes link) {
    constexpr std::size_t kChannelsAt = kOggPageHeaderBytes + 1 + 11;  // one segment; type, "vorbis", version
    link[kChannelsAt] = 1;
    SetOggPageCrc(link, 0);
    return link;
}

// Edits of one link made of those above.
Bytes AudioOnItsSetupHeadersPage(Bytes link) { return MergeWithNextPage(std::move(link), 1); }
Bytes PositionedOnlyOnItsSetupHeadersPage(Bytes link) {
    return AudioGranulesUnset(MergeWithNextPage(std::move(link), 1));
}
Bytes PositionedOnlyByAnotherStream(Bytes link) { return WithOtherStream(AudioGranulesUnset(std::move(link)), 1000); }
Bytes AnotherStreamWithoutPositions(Bytes link) { return WithOtherStream(std::move(link), ~0ull); }
Bytes PositionedOnlyOnItsLastPage(Bytes link) {
    const std::vector<std::size_t> starts = OggPageStarts(link);
    for (std::size_t i = 2; i + 1 < starts.size(); ++i) SetOggGranule(link, starts[i], ~0ull);
    return link;
}

const std::vector<Link> kThreeShort = {kShort, kShort, kShort};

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
    // The second link repeats the first one's setup header under another identification
    // header, with which it does not read.
    {"SecondLinkSetupHeaderOfTheFirstForAnotherChannelCount",
     [] { return EditedChain(kThreeShort, {1}, &IdentifiedAsMono); }},
    // The library finds each link's length from a page of its Vorbis stream, after the page
    // its setup header ends on, that has a granule position; it fails on a link between the
    // first and the last that has none:
    // - the middle link is its two header pages;
    {"MiddleLinkOfItsHeaderPagesOnly", [] { return EditedChain(kThreeShort, {1}, &HeaderPagesOnly); }},
    // - the third of four links is its two header pages;
    {"ThirdOfFourLinksOfItsHeaderPagesOnly",
     [] { return EditedChain({kShort, kShort, kShort, kShort}, {2}, &HeaderPagesOnly); }},
    // - the middle link's audio pages have no granule position (-1);
    {"MiddleLinkWithNoGranulePosition", [] { return EditedChain(kThreeShort, {1}, &AudioGranulesUnset); }},
    // - the middle link's one position is on the page its setup header ends on (its first
    //   audio packets share that page);
    {"MiddleLinkPositionedOnlyOnItsSetupHeadersPage",
     [] { return EditedChain(kThreeShort, {1}, &PositionedOnlyOnItsSetupHeadersPage); }},
    // - the middle link's positions are another stream's, beside its Vorbis stream.
    {"MiddleLinkPositionedOnlyByAnotherStream",
     [] { return EditedChain(kThreeShort, {1}, &PositionedOnlyByAnotherStream); }},
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class DamagedChainedOgg : public ::testing::TestWithParam<DamageCase> {};

// 200 loads in a child of its own, whose leak check at its exit fails the case.
TEST_P(DamagedChainedOgg, IsRefusedAndLoadsAgainWithoutALeak) {
    const RepeatedLoads loads = LoadAgainAndAgainInAChild(GetParam().make(), 200);
    ASSERT_TRUE(WIFEXITED(loads.status)) << "status " << loads.status;
    EXPECT_EQ(WEXITSTATUS(loads.status), 0);
    // The first load's answer, and any later one's that is not -1.
    std::string results;
    for (std::size_t i = 0; i < loads.handles.size(); ++i) {
        if (i == 0 || loads.handles[i] != -1) results += std::to_string(loads.handles[i]) + " ";
    }
    EXPECT_EQ(loads.handles.size(), 200u);
    EXPECT_EQ(results, "-1 ");
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedChainedOgg, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// Chains with a link the library opens although it has no granule position after its
// headers (the first or the last link), or whose positions are not where the encoder puts
// them: they load, with the frames the library counts in each link.
struct OpenedCase {
    const char* name;
    Bytes (*make)();
    std::uint32_t frames;  // what the sound holds
};

const OpenedCase kOpenedCases[] = {
    {"FirstLinkOfItsHeaderPagesOnly", [] { return EditedChain(kThreeShort, {0}, &HeaderPagesOnly); }, 2 * 44100},
    {"LastLinkOfItsHeaderPagesOnly", [] { return EditedChain(kThreeShort, {2}, &HeaderPagesOnly); }, 2 * 44100},
    {"BothOfTwoLinksOfTheirHeaderPagesOnly", [] { return EditedChain({kShort, kShort}, {0, 1}, &HeaderPagesOnly); }, 0},
    {"FirstLinkWithNoGranulePosition", [] { return EditedChain(kThreeShort, {0}, &AudioGranulesUnset); }, 2 * 44100},
    {"LastLinkWithNoGranulePosition", [] { return EditedChain(kThreeShort, {2}, &AudioGranulesUnset); }, 2 * 44100},
    // A link of one frame: its one audio page has a position.
    {"MiddleLinkOfOneFrame", [] { return Chain({kShort, {2, 44100, 1}, kShort}); }, 2 * 44100 + 1},
    // The middle link's last page alone has a position: the library measures it by that.
    {"MiddleLinkPositionedOnlyOnItsLastPage",
     [] { return EditedChain(kThreeShort, {1}, &PositionedOnlyOnItsLastPage); }, 3 * 44100},
    // The middle link's first audio packets share the page its setup header ends on.
    {"MiddleLinkAudioOnItsSetupHeadersPage", [] { return EditedChain(kThreeShort, {1}, &AudioOnItsSetupHeadersPage); },
     3 * 44100},
    // The middle link has another stream beside its Vorbis stream, without positions.
    {"MiddleLinkWithAnotherStreamWithoutPositions",
     [] { return EditedChain(kThreeShort, {1}, &AnotherStreamWithoutPositions); }, 3 * 44100},
};

void PrintTo(const OpenedCase& c, std::ostream* out) { *out << c.name; }

class OpenedChainedOgg : public SoundTest, public ::testing::WithParamInterface<OpenedCase> {};

TEST_P(OpenedChainedOgg, Loads) {
    MemoryConverter chained(GetParam().make());
    ASSERT_EQ(chained.result(), 0);
    EXPECT_EQ(chained.record()->data_bytes, GetParam().frames * 4);
}

INSTANTIATE_TEST_SUITE_P(Files, OpenedChainedOgg, ::testing::ValuesIn(kOpenedCases),
                         [](const ::testing::TestParamInfo<OpenedCase>& info) { return std::string(info.param.name); });

// A file the library takes as one link: the first link's stream holds the file's last
// page, so the library's open reads no other link's headers, and its reads skip the pages
// of serial numbers it does not know. Another link's pages before that last page (its
// headers ones the library could not use, or a link that would leak as a chain's middle
// link) are never read: the file loads, 200 times without a leak, with the first link's
// frames.
struct OneLinkCase {
    const char* name;
    Bytes (*other)();  // the pages put before the first link's last page
};

Bytes OtherLink() { return EncodeLink(kShort, kFirstSerial + 1, 4); }

const OneLinkCase kOneLinkCases[] = {
    {"OtherLinkWithNoPrefixCode",
     [] {
         Bytes link = OtherLink();
         return SetFirstCodebookLengthsToOne(link) ? link : Bytes{};
     }},
    {"OtherLinkWithCodebookDimension0",
     [] {
         Bytes link = OtherLink();
         SetFirstCodebookDimension(link, 0);
         return link;
     }},
    {"OtherLinkOfItsHeaderPagesOnly", [] { return HeaderPagesOnly(OtherLink()); }},
    {"OtherLinkWithNoGranulePosition", [] { return AudioGranulesUnset(OtherLink()); }},
    {"OtherLinkMono", [] { return EncodeLink(kMono, kFirstSerial + 1, 4); }},
};

void PrintTo(const OneLinkCase& c, std::ostream* out) { *out << c.name; }

// The first link (kShort, paged every four packets), `other` before its last page.
Bytes WithBeforeLastPage(const Bytes& other) {
    Bytes file = EncodeLink(kShort, kFirstSerial, 4);
    const std::size_t last = OggPageStarts(file).back();
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(last), other.begin(), other.end());
    return file;
}

class OneLinkToTheLibrary : public SoundTest, public ::testing::WithParamInterface<OneLinkCase> {};

TEST_P(OneLinkToTheLibrary, LoadsWithTheFirstLinksFrames) {
    const Bytes other = GetParam().other();
    ASSERT_FALSE(other.empty());
    MemoryConverter file(WithBeforeLastPage(other));
    ASSERT_EQ(file.result(), 0);
    EXPECT_EQ(file.record()->data_bytes, static_cast<std::uint32_t>(kShort.frames * 4));
    WAVEFORMATEX format{};
    unsigned char* block = nullptr;
    std::uint32_t bytes = 0;
    ASSERT_EQ(DecodeSoundConverterToPcm(file.record(), &format, &block, &bytes), 0);
    TrackedFree(block);
    EXPECT_EQ(format.nChannels, 2);
    SeekSoundConverter(file.record(), 40000);
    file.ReadAll();
}

class OneLinkToTheLibraryLoaded : public ::testing::TestWithParam<OneLinkCase> {};

TEST_P(OneLinkToTheLibraryLoaded, AgainAndAgainWithoutALeak) {
    const RepeatedLoads loads = LoadAgainAndAgainInAChild(WithBeforeLastPage(GetParam().other()), 200);
    ASSERT_TRUE(WIFEXITED(loads.status)) << "status " << loads.status;
    EXPECT_EQ(WEXITSTATUS(loads.status), 0);
    EXPECT_EQ(loads.handles.size(), 200u);
    EXPECT_EQ(std::count(loads.handles.begin(), loads.handles.end(), -1), 0);
}

std::string OneLinkCaseName(const ::testing::TestParamInfo<OneLinkCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Files, OneLinkToTheLibrary, ::testing::ValuesIn(kOneLinkCases), &OneLinkCaseName);
INSTANTIATE_TEST_SUITE_P(Files, OneLinkToTheLibraryLoaded, ::testing::ValuesIn(kOneLinkCases), &OneLinkCaseName);

// The bytes the platform's open (the check, then the library's open) reads of `file`.
std::int64_t BytesReadByOpen(const Bytes& file, int* links) {
    OggMemorySource source{&file, 0};
    OggVorbisReader* reader = OggVorbisOpen(&source, kOggMemoryCallbacks);
    if (reader == nullptr) return -1;
    *links = OggVorbisLinks(reader);
    OggVorbisClose(reader);
    return source.read;
}

// `seconds` of noise in two channels at 44.1 kHz, as encoded at a high quality (noise keeps
// the file long: about 50 KB a second).
Bytes NoiseLink(int seconds, int serial) {
    std::vector<std::vector<float>> channels(2, std::vector<float>(static_cast<std::size_t>(seconds) * 44100));
    std::uint32_t state = 12345;
    for (auto& channel : channels) {
        for (float& sample : channel) {
            state = state * 1664525u + 1013904223u;
            sample = 0.3f * (static_cast<float>(state >> 8) / 16777216.0f - 0.5f);
        }
    }
    return EncodeOggVorbis(channels, {44100, 0.6f, serial, 0});
}

// The check reads every page of a one-link file once, besides what it shares with the
// library's open (the first pages and the last 64 KiB), since the library's seek reads any
// of them; of a chain (whose last page is not the first link's), every page.
TEST(OggVorbisOpen, ReadsAOneLinkFileOnceBesidesItsHeadersAndEndAndAChainWhole) {
    const Bytes one = NoiseLink(16, kFirstSerial);
    ASSERT_GT(one.size(), 400000u);
    int links = 0;
    const std::int64_t one_read = BytesReadByOpen(one, &links);
    EXPECT_EQ(links, 1);
    // The file once, then the check's 64 KiB and the library's, with the first pages.
    const auto size = static_cast<std::int64_t>(one.size());
    EXPECT_GT(one_read, size + 2 * 65536);
    EXPECT_LT(one_read, size + 3 * 65536);
    // Two links of half the length each.
    Bytes chain = NoiseLink(8, kFirstSerial);
    const Bytes second = NoiseLink(8, kFirstSerial + 1);
    chain.insert(chain.end(), second.begin(), second.end());
    const std::int64_t chain_read = BytesReadByOpen(chain, &links);
    EXPECT_EQ(links, 2);
    EXPECT_GT(chain_read, static_cast<std::int64_t>(chain.size()));
}

// What an encoder writes loads, whole: mono and stereo, at every quality and at rates from
// 8 to 192 kHz, alone and as chains of one format whose links are one frame long.
TEST_F(SoundTest, EncoderOutputLoadsAtEveryQualityRateAndChannelCount) {
    const int rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000, 192000};
    for (const int channels : {1, 2}) {
        for (const int rate : rates) {
            for (int quality = -1; quality <= 10; ++quality) {
                const Link tenth{channels, rate, rate / 10};
                MemoryConverter alone(EncodeLink(tenth, kFirstSerial, 0, static_cast<float>(quality) / 10));
                ASSERT_EQ(alone.result(), 0) << channels << " channels, " << rate << " Hz, quality " << quality;
                EXPECT_EQ(alone.record()->data_bytes, static_cast<std::uint32_t>(tenth.frames * channels * 2));
            }
            const Link one{channels, rate, 1};
            const Link tenth{channels, rate, rate / 10};
            for (const std::vector<Link>& links :
                 {std::vector<Link>{one, one, one}, std::vector<Link>{tenth, one, tenth, one}}) {
                MemoryConverter chained(Chain(links));
                ASSERT_EQ(chained.result(), 0) << channels << " channels, " << rate << " Hz, " << links.size()
                                               << " links";
                std::uint32_t frames = 0;
                for (const Link& l : links) frames += static_cast<std::uint32_t>(l.frames);
                EXPECT_EQ(chained.record()->data_bytes, frames * channels * 2);
                EXPECT_EQ(chained.ReadAll().size(), frames * channels * 2);
            }
        }
    }
}

}  // namespace
}  // namespace sound_test
