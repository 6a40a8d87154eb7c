// Bytes that are no page among an Ogg Vorbis stream's pages. The library's seek searches a
// link's pages between its headers and its last page; when it has passed over a page (one of
// another stream) and the bytes after it up to its search's end hold no page it takes (a page
// with a wrong checksum), it goes back to that page after libogg has moved the bytes the page
// pointed to, takes in a page whose lengths are not its own and corrupts the heap. The check
// refuses bytes between pages in every link, the first included, and on the path where the
// library takes the stream as one link; bytes after the last page, and fewer than 65,536
// before the first, pass. Nor does the seek find a packet to start from on a page of another
// version than 0, or on a page after the headers that ends no packet of its own when no
// earlier page there has a granule position or starts a packet.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vorbis_file.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/sound/read_in_child.h"

namespace sound_test {
namespace {

constexpr int kGapSerialA = 0x4F474753;
constexpr int kGapSerialB = 0x4F544852;

// `frames` frames of the fixture's two tones at 22,050 Hz, in pages as libogg fills them
// (four to five KiB each), or a page after every `packets_per_page` audio packets.
Bytes GapTestLink(int frames, int serial, int packets_per_page) {
    std::vector<std::vector<float>> channels(2, std::vector<float>(static_cast<std::size_t>(frames)));
    for (int i = 0; i < frames; ++i) {
        channels[0][static_cast<std::size_t>(i)] = 0.4f * static_cast<float>(std::sin(i * 0.05));
        channels[1][static_cast<std::size_t>(i)] = 0.3f * static_cast<float>(std::sin(i * 0.11));
    }
    return EncodeOggVorbis(channels, {22050, 0.1f, serial, packets_per_page});
}

// The pages of an encoder's file, each as bytes.
std::vector<Bytes> GapTestPages(const Bytes& file) {
    std::vector<Bytes> pages;
    for (const std::size_t start : OggPageStarts(file)) {
        const auto at = file.begin() + static_cast<std::ptrdiff_t>(start);
        pages.emplace_back(at, at + static_cast<std::ptrdiff_t>(OggPageBytes(file, start)));
    }
    return pages;
}

Bytes GapTestJoined(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The first stream's two header pages, `other` (a page of a second stream), the first
// stream's third page with a byte of its segment table changed (its checksum now wrong, so
// libogg takes it for bytes that are no page) and the first stream's last page.
Bytes HeadersOtherDamagedLast(int other_page) {
    const std::vector<Bytes> a = GapTestPages(GapTestLink(50000, kGapSerialA, 0));
    const std::vector<Bytes> b = GapTestPages(GapTestLink(50000, kGapSerialB, 0));
    if (a.size() < 4 || b.size() <= static_cast<std::size_t>(other_page)) return {};
    Bytes damaged = a[2];
    damaged[30] ^= 0x55;
    return GapTestJoined({a[0], a[1], b[static_cast<std::size_t>(other_page)], damaged, a.back()});
}

struct SeekDamageCase {
    const char* name;
    int other_page;  // the second stream's page put after the first's headers
};

const SeekDamageCase kSeekDamageCases[] = {
    // A page of a stream that has no BOS page.
    {"AnotherStreamsAudioPageThenAPageWithAWrongChecksum", 2},
    // A second stream's BOS page after the first stream's headers.
    {"AnotherStreamsFirstPageThenAPageWithAWrongChecksum", 0},
};

class OggSeekDamage : public ::testing::TestWithParam<SeekDamageCase> {};

// The check refuses the file. In a child, the platform's reader opens it, seeks to the
// middle and reads, seeks to the end and reads, and closes: the child ends with 0, where the
// library's seek (had the reader opened) would have corrupted the heap (a sanitizer report,
// or an abort when the reader closes).
TEST_P(OggSeekDamage, IsRefusedAndNotSoughtInto) {
    const Bytes file = HeadersOtherDamagedLast(GetParam().other_page);
    ASSERT_FALSE(file.empty());
    EXPECT_FALSE(CheckPasses(file));
    const int status = ReadInAChild(file, {{ReadFrom::kMiddle, 200}, {ReadFrom::kEnd, 200}}, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << (WIFSIGNALED(status) ? ", signal " : "")
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, OggSeekDamage, ::testing::ValuesIn(kSeekDamageCases),
                         [](const ::testing::TestParamInfo<SeekDamageCase>& info) {
                             return std::string(info.param.name);
                         });

// Where the bytes go.
enum class GapAt {
    kBeforeTheFirstPage,
    kBetweenTheHeaderPages,         // the first link's
    kBeforeTheFirstLinksFourthPage,  // among its audio pages
    kBeforeTheSecondLinksFirstPage,
    kBeforeTheSecondLinksLastPage,
    kAfterTheLastPage,
};

// Two links of the fixture's tones (a second each, a page every four audio packets), or
// the first alone, with `bytes` bytes 'x' put in at `at`.
struct GapCase {
    const char* name;
    int links;
    GapAt at;
    std::size_t bytes;
    bool passes;
};

Bytes WithGap(const GapCase& c) {
    std::vector<Bytes> pages = GapTestPages(GapTestLink(22050, kGapSerialA, 4));
    const std::size_t first_link_pages = pages.size();
    if (first_link_pages < 5) return {};
    if (c.links == 2) {
        const std::vector<Bytes> second = GapTestPages(GapTestLink(22050, kGapSerialB, 4));
        pages.insert(pages.end(), second.begin(), second.end());
    }
    std::size_t before = 0;
    switch (c.at) {
        case GapAt::kBeforeTheFirstPage: before = 0; break;
        case GapAt::kBetweenTheHeaderPages: before = 1; break;
        case GapAt::kBeforeTheFirstLinksFourthPage: before = 3; break;
        case GapAt::kBeforeTheSecondLinksFirstPage: before = first_link_pages; break;
        case GapAt::kBeforeTheSecondLinksLastPage: before = pages.size() - 1; break;
        case GapAt::kAfterTheLastPage: before = pages.size(); break;
    }
    pages.insert(pages.begin() + static_cast<std::ptrdiff_t>(before), Bytes(c.bytes, 'x'));
    return GapTestJoined(pages);
}

const GapCase kGapCases[] = {
    // Before the first page: fewer than 65,536 bytes, as the library's open asks.
    {"OneLink65535BytesBeforeTheFirstPage", 1, GapAt::kBeforeTheFirstPage, 65535, true},
    {"OneLink65536BytesBeforeTheFirstPage", 1, GapAt::kBeforeTheFirstPage, 65536, false},
    {"TwoLinks65535BytesBeforeTheFirstPage", 2, GapAt::kBeforeTheFirstPage, 65535, true},
    {"TwoLinks65536BytesBeforeTheFirstPage", 2, GapAt::kBeforeTheFirstPage, 65536, false},
    // Between the first link's pages, where the library takes the stream as one link...
    {"OneLinkAByteBetweenItsHeaderPages", 1, GapAt::kBetweenTheHeaderPages, 1, false},
    {"OneLinkAByteBeforeItsFourthPage", 1, GapAt::kBeforeTheFirstLinksFourthPage, 1, false},
    // ...and in a chain, in the first link, between the links and in the second.
    {"TwoLinksAByteBeforeTheFirstLinksFourthPage", 2, GapAt::kBeforeTheFirstLinksFourthPage, 1, false},
    {"TwoLinksAByteBeforeTheSecondLinksFirstPage", 2, GapAt::kBeforeTheSecondLinksFirstPage, 1, false},
    {"TwoLinksAByteBeforeTheSecondLinksLastPage", 2, GapAt::kBeforeTheSecondLinksLastPage, 1, false},
    // After the last page, which the library's seek never searches past.
    {"OneLink100BytesAfterTheLastPage", 1, GapAt::kAfterTheLastPage, 100, true},
    {"TwoLinks100BytesAfterTheLastPage", 2, GapAt::kAfterTheLastPage, 100, true},
};

class OggPageGap : public ::testing::TestWithParam<GapCase> {};

// The check's answer, and the platform's open agrees with it.
TEST_P(OggPageGap, PassesOnlyBeforeTheFirstPageAndAfterTheLast) {
    const Bytes file = WithGap(GetParam());
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(CheckPasses(file), GetParam().passes);
    OggMemorySource source{&file, 0};
    OggVorbisReader* reader = OggVorbisOpen(&source, kOggMemoryCallbacks);
    EXPECT_EQ(reader != nullptr, GetParam().passes);
    if (reader != nullptr) {
        EXPECT_EQ(OggVorbisLinks(reader), GetParam().links);
        EXPECT_EQ(OggVorbisPcmTotal(reader, -1), 22050 * GetParam().links);
        OggVorbisClose(reader);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, OggPageGap, ::testing::ValuesIn(kGapCases),
                         [](const ::testing::TestParamInfo<GapCase>& info) { return std::string(info.param.name); });

// A page of a stream no BOS page started, among the first link's audio pages: the library
// skips it where it takes the file as one link, and refuses it in a chain, where it finds the
// links by their pages' serial numbers.
TEST(OggPageOfNoStream, InTheFirstLinkPassesAloneAndIsRefusedInAChain) {
    Bytes alone = GapTestLink(22050, kGapSerialA, 4);
    const std::vector<std::size_t> starts = OggPageStarts(alone);
    ASSERT_GE(starts.size(), 5u);
    SetOggSerial(alone, starts[3], 0x0BADF00D);
    EXPECT_TRUE(CheckPasses(alone));
    Bytes chain = alone;
    const Bytes second = GapTestLink(22050, kGapSerialB, 4);
    chain.insert(chain.end(), second.begin(), second.end());
    EXPECT_FALSE(CheckPasses(chain));
}

// A first link of its two header pages, the second also flagged BOS (the library takes it
// as the stream's next page and the BOS pages after it as the next link's), then a link whose
// first codebook has dimension 0 (by which a residue decode divides): refused; in a child,
// had the reader opened, reading it to the end would end in a division by zero.
TEST(OggSecondBosPage, OfTheFirstStreamAmongTheFirstPagesIsRefused) {
    std::vector<Bytes> first = GapTestPages(GapTestLink(22050, kGapSerialA, 4));
    ASSERT_GE(first.size(), 3u);
    first[1][5] = static_cast<unsigned char>(first[1][5] | 2);
    SetOggPageCrc(first[1], 0);
    Bytes second = GapTestLink(22050, kGapSerialB, 4);
    SetFirstCodebookDimension(second, 0);
    const Bytes file = GapTestJoined({first[0], first[1], second});
    EXPECT_FALSE(CheckPasses(file));
    const int status = ReadInAChild(file, {{ReadFrom::kWhereItIs, 1000}}, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << (WIFSIGNALED(status) ? ", signal " : "")
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A link of noise (two channels at 44.1 kHz, the highest quality), a page after every audio
// packet: its first audio packet is over 255 bytes.
Bytes NoiseLinkOfPagesOfOnePacket() {
    std::vector<std::vector<float>> channels(2, std::vector<float>(20000));
    std::uint32_t state = 1;
    for (auto& channel : channels) {
        for (float& sample : channel) {
            state = state * 1664525u + 1013904223u;
            sample = 0.5f * (static_cast<float>(state >> 8) / 16777216.0f - 0.5f);
        }
    }
    return EncodeOggVorbis(channels, {44100, 1.0f, kGapSerialA, 1});
}

// The first audio packet's first 255 bytes moved to the end of the setup header's page: the
// first audio page continues that packet and ends it, and holds `more` further packets (the
// second page's, moved onto it); empty when the packets are too short for that.
Bytes FirstAudioPacketBegunOnTheHeadersPage(int more) {
    std::vector<Bytes> pages = GapTestPages(NoiseLinkOfPagesOfOnePacket());
    if (pages.size() < 5) return {};
    Bytes& headers = pages[1];
    const Bytes audio = pages[2];
    const std::size_t segments = audio[26];
    if (segments < 2 || audio[27] != 255) return {};
    const std::size_t body = kOggPageHeaderBytes + segments;
    // The setup header's page, with one more segment of 255 bytes.
    Bytes grown(headers.begin(), headers.begin() + static_cast<std::ptrdiff_t>(kOggPageHeaderBytes + headers[26]));
    grown.push_back(255);
    grown[26] = static_cast<unsigned char>(grown[26] + 1);
    grown.insert(grown.end(), headers.begin() + static_cast<std::ptrdiff_t>(kOggPageHeaderBytes + headers[26]),
                 headers.end());
    grown.insert(grown.end(), audio.begin() + static_cast<std::ptrdiff_t>(body),
                 audio.begin() + static_cast<std::ptrdiff_t>(body + 255));
    // The first audio page continues the packet; with `more`, the next page's packet follows.
    Bytes rest(audio.begin(), audio.begin() + static_cast<std::ptrdiff_t>(kOggPageHeaderBytes));
    rest[5] = static_cast<unsigned char>(rest[5] | 1);
    Bytes lacing(audio.begin() + static_cast<std::ptrdiff_t>(kOggPageHeaderBytes + 1),
                 audio.begin() + static_cast<std::ptrdiff_t>(body));
    Bytes data(audio.begin() + static_cast<std::ptrdiff_t>(body + 255), audio.end());
    std::size_t drop = 0;
    if (more == 1) {
        const Bytes& next = pages[3];
        const std::size_t next_body = kOggPageHeaderBytes + next[26];
        lacing.insert(lacing.end(), next.begin() + static_cast<std::ptrdiff_t>(kOggPageHeaderBytes),
                      next.begin() + static_cast<std::ptrdiff_t>(next_body));
        data.insert(data.end(), next.begin() + static_cast<std::ptrdiff_t>(next_body), next.end());
        for (std::size_t i = 0; i < 8; ++i) rest[kOggGranuleAt + i] = next[kOggGranuleAt + i];
        drop = 1;
    }
    if (lacing.size() > 255) return {};
    rest[26] = static_cast<unsigned char>(lacing.size());
    rest.insert(rest.end(), lacing.begin(), lacing.end());
    rest.insert(rest.end(), data.begin(), data.end());
    headers = grown;
    pages[2] = rest;
    if (drop == 1) {
        pages.erase(pages.begin() + 3);
        // The later pages' sequence numbers one less, so that none is missing.
        for (std::size_t i = 3; i < pages.size(); ++i) {
            Bytes& page = pages[i];
            const std::uint32_t sequence = static_cast<std::uint32_t>(page[18] | (page[19] << 8) | (page[20] << 16)) |
                                           (static_cast<std::uint32_t>(page[21]) << 24);
            for (int b = 0; b < 4; ++b) page[18 + static_cast<std::size_t>(b)] = static_cast<unsigned char>((sequence - 1) >> (8 * b));
        }
    }
    Bytes file = GapTestJoined(pages);
    for (const std::size_t start : OggPageStarts(file)) SetOggPageCrc(file, start);
    return file;
}

// The fourth page's version byte set to `version`.
Bytes FourthPageOfVersion(unsigned char version) {
    Bytes file = GapTestLink(22050, kGapSerialA, 4);
    const std::vector<std::size_t> starts = OggPageStarts(file);
    if (starts.size() < 5) return {};
    file[starts[3] + 4] = version;
    SetOggPageCrc(file, starts[3]);
    return file;
}

struct SeekStartCase {
    const char* name;
    Bytes (*make)();
    bool passes;
};

const SeekStartCase kSeekStartCases[] = {
    {"FirstAudioPageEndsOnlyThePacketItContinues", [] { return FirstAudioPacketBegunOnTheHeadersPage(0); }, false},
    {"FirstAudioPageEndsThePacketItContinuesAndAnother", [] { return FirstAudioPacketBegunOnTheHeadersPage(1); },
     true},
    {"APageOfVersion1", [] { return FourthPageOfVersion(1); }, false},
    {"APageOfVersion0", [] { return FourthPageOfVersion(0); }, true},
};

class OggSeekStart : public ::testing::TestWithParam<SeekStartCase> {};

// The check's answer, and the platform's open agrees with it; a file it passes is read,
// sought to its first frames and to the middle, and read again.
TEST_P(OggSeekStart, PassesWhereTheSeekFindsAPacketToStartFrom) {
    const Bytes file = GetParam().make();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(CheckPasses(file), GetParam().passes);
    OggMemorySource source{&file, 0};
    OggVorbisReader* reader = OggVorbisOpen(&source, kOggMemoryCallbacks);
    ASSERT_EQ(reader != nullptr, GetParam().passes);
    if (reader == nullptr) return;
    std::vector<char> pcm(4096);
    for (const std::int64_t frame : {std::int64_t{64}, OggVorbisPcmTotal(reader, -1) / 2}) {
        EXPECT_EQ(OggVorbisPcmSeek(reader, frame), 0) << frame;
        int link = 0;
        EXPECT_GT(OggVorbisRead(reader, pcm.data(), static_cast<int>(pcm.size()), &link), 0) << frame;
    }
    OggVorbisClose(reader);
}

INSTANTIATE_TEST_SUITE_P(Files, OggSeekStart, ::testing::ValuesIn(kSeekStartCases),
                         [](const ::testing::TestParamInfo<SeekStartCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace sound_test
