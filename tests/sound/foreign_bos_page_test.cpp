// A BOS page of another stream among the data pages of a stream the library takes as one link
// (its last page is of its first link's stream). Where the page a seek by frame finds gives no
// packet of its own, libvorbisfile looks back to an earlier page and seeks there by byte,
// taking pages until a packet comes out; meeting the BOS page first, the byte seek clears its
// working stream, and then takes every later page of the link into the file's own stream
// without giving out a packet, to the end of the file. The check refuses such a file where
// the page before the BOS page gives no packet of its own (it ends none, or only the one it
// continues). One before the link's first data page (where a muxer that orders pages by time
// puts a second stream's) or after a page that ends a packet of its own, and a page of another
// stream without the BOS flag, which the byte seek passes over, change nothing it counts.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/vorbis_check/vorbis_setup_check.h"
#include "tests/sound/audio_packet_fixture.h"
#include "tests/sound/library_seek_peak_fixture.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/support/heap_in_use.h"

namespace sound_test {
namespace {

constexpr std::uint32_t kLinkSerial = 0x4F4E4531;
constexpr std::uint32_t kOtherSerial = 0x4F544852;

// Where a page of the other stream goes among the link's pages.
enum class Between {
    kNowhere,
    kTheHeadersAndTheData,  // before the link's first data page, where a muxer may put it
    kThePagesOfOnePacket,   // after a page that holds only the first 255 bytes of a packet
    kThePagesOfTheNext,     // after a page that ends only the packet it continues
    kTwoPagesOfWholePackets,
    kTwoPagesOfWholePacketsTheFirstWithoutItsGranule,  // -1: its packets still end the seek
    kTheLastTwoPages,
};

// The link: the identification header on the first page, the comment and setup headers on the
// next, then the audio packets four a page, but for two packets a tenth of the way in, of 255
// bytes or more each, laid over three pages: the first 255 bytes of the first (no packet ends
// there: its granule position is -1), then the rest of it and the first 255 bytes of the
// second (the first's granule position), then the rest of the second; and, where `where`
// says, the first page of another stream put in, a BOS page where `bos`.
struct LinkPages {
    Bytes file;
    std::vector<std::int64_t> granules;  // of the link's audio pages, in order
};

LinkPages LinkWithAnotherStreamsPage(const std::vector<StreamPacket>& packets, Between where, bool bos = true) {
    std::size_t split = 3 + (packets.size() - 3) / 10;
    while (split + 2 < packets.size() && (packets[split].bytes.size() < 255 || packets[split + 1].bytes.size() < 255)) {
        ++split;
    }
    std::vector<std::size_t> values = {0, 1};
    std::size_t after_the_first = 0;  // the page after the first 255 bytes' own
    for (std::size_t p = 3; p < packets.size(); p += 4) {
        if (p <= split && split < p + 4) {
            if (p < split) values.push_back(FirstLacingValueOf(packets, p));
            values.push_back(FirstLacingValueOf(packets, split));
            after_the_first = values.size();
            values.push_back(FirstLacingValueOf(packets, split) + 1);
            values.push_back(FirstLacingValueOf(packets, split + 1) + 1);
            p = split + 2 - 4;
        } else {
            values.push_back(FirstLacingValueOf(packets, p));
        }
    }
    LinkPages link;
    link.file = OggPagesOf(kLinkSerial, packets, PagesAt(values));
    const std::vector<std::size_t> starts = OggPageStarts(link.file);
    for (std::size_t page = 2; page < starts.size(); ++page) {
        const auto granule = static_cast<std::int64_t>(OggGranule(link.file, starts[page]));
        if (granule >= 0) link.granules.push_back(granule);
    }
    if (where == Between::kNowhere) return link;
    // The page the other stream's page goes before.
    const std::size_t before = where == Between::kTheHeadersAndTheData    ? 2
                               : where == Between::kThePagesOfOnePacket    ? after_the_first
                               : where == Between::kThePagesOfTheNext      ? after_the_first + 1
                               : where == Between::kTheLastTwoPages        ? starts.size() - 1
                                                                           : after_the_first + 3;
    if (where == Between::kTwoPagesOfWholePacketsTheFirstWithoutItsGranule) {
        SetOggGranule(link.file, starts[before - 1], ~std::uint64_t{0});
    }
    // Another stream's first page: an identification header, BOS (and EOS, as its only page),
    // or with neither flag.
    Bytes other = OggPagesOf(kOtherSerial, {packets[0]}, {{0}});
    if (!bos) {
        other[5] = 0;
        SetOggPageCrc(other, 0);
    }
    link.file.insert(link.file.begin() + static_cast<long>(starts[before]), other.begin(), other.end());
    return link;
}

// The most heap libvorbisfile holds at once (measured as an allocator that copies each block
// it grows would hold it) while it opens `link`'s file with no check before it, seeks by frame
// to one frame past each audio page's granule position (the seek finds that page) and reads
// on a little after each; nullopt when the open fails.
std::optional<std::uint64_t> LibraryPeakOfSeekingToEveryPage(const LinkPages& link) {
    return LibraryPeakOfSeeks(link.file, [&](OggVorbis_File* vorbis_file) {
        const std::int64_t frames = ov_pcm_total(vorbis_file, -1);
        std::vector<std::int64_t> targets;
        for (const std::int64_t granule : link.granules) targets.push_back(std::min(granule + 1, frames));
        return targets;
    });
}

class ForeignBosPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { packets_ = new std::vector<StreamPacket>(PacketsOf(EncodedNoise(20, 44100, 1.0f, kLinkSerial, 1))); }
    static void TearDownTestSuite() {
        delete packets_;
        packets_ = nullptr;
    }
    static const std::vector<StreamPacket>& Packets() { return *packets_; }

private:
    static std::vector<StreamPacket>* packets_;
};

std::vector<StreamPacket>* ForeignBosPage::packets_ = nullptr;

struct ForeignPageCase {
    Between where;
    bool refused;  // with a BOS page; without one the page changes nothing the check counts
};

const ForeignPageCase kForeignPageCases[] = {
    {Between::kTheHeadersAndTheData, false},
    {Between::kThePagesOfOnePacket, true},
    {Between::kThePagesOfTheNext, true},
    {Between::kTwoPagesOfWholePackets, false},
    {Between::kTwoPagesOfWholePacketsTheFirstWithoutItsGranule, false},
    {Between::kTheLastTwoPages, false},
};

// Another stream's page in each place: without the BOS flag it changes nothing the check
// counts; with it, it is refused after a page from which no packet comes out where a byte
// seek lands on it (it ends no packet, or only the one it continues), and elsewhere it
// changes nothing either. The library takes no more than the count of each file passed while
// it seeks to every page.
TEST_F(ForeignBosPage, IsRefusedAfterAPageThatEndsNoPacketOfItsOwn) {
    ASSERT_GT(Packets().size(), 100u);
    for (const ForeignPageCase& c : kForeignPageCases) {
        const std::string name = "between " + std::to_string(static_cast<int>(c.where));
        const LinkPages without_bos = LinkWithAnotherStreamsPage(Packets(), c.where, false);
        const std::optional<std::uint64_t> count = CheckCount(without_bos.file);
        ASSERT_TRUE(count.has_value()) << name;
        if (c.where != Between::kTwoPagesOfWholePacketsTheFirstWithoutItsGranule) {
            EXPECT_EQ(count, CheckCount(LinkWithAnotherStreamsPage(Packets(), Between::kNowhere).file)) << name;
        }
        const LinkPages with_bos = LinkWithAnotherStreamsPage(Packets(), c.where, true);
        if (c.refused) {
            EXPECT_EQ(CheckCount(with_bos.file), std::nullopt) << name;
            continue;
        }
        EXPECT_EQ(CheckCount(with_bos.file), count) << name;
        for (const LinkPages* link : {&without_bos, &with_bos}) {
            const std::optional<std::uint64_t> peak = LibraryPeakOfSeekingToEveryPage(*link);
            ASSERT_TRUE(peak.has_value()) << name;
            EXPECT_LE(*peak, *count) << name << (link == &with_bos ? ", BOS" : "");
        }
    }
}

// The library's own figures for the two that are refused: the seek that finds the page after
// the BOS page looks back past it and takes every later page of the 20 s link, far past what
// the check counts for the link without it (which holds the same seeks).
TEST_F(ForeignBosPage, TheByteSeekThatMeetsItTakesTheRestOfTheLink) {
    const LinkPages clean = LinkWithAnotherStreamsPage(Packets(), Between::kNowhere);
    const std::optional<std::uint64_t> count = CheckCount(clean.file);
    ASSERT_TRUE(count.has_value());
    const std::optional<std::uint64_t> clean_peak = LibraryPeakOfSeekingToEveryPage(clean);
    ASSERT_TRUE(clean_peak.has_value());
    EXPECT_LE(*clean_peak, *count);
    for (const Between where : {Between::kThePagesOfOnePacket, Between::kThePagesOfTheNext}) {
        const LinkPages with_bos = LinkWithAnotherStreamsPage(Packets(), where);
        const std::optional<std::uint64_t> peak = LibraryPeakOfSeekingToEveryPage(with_bos);
        ASSERT_TRUE(peak.has_value());
        std::cout << "between " << static_cast<int>(where) << ": count " << *count << ", peak " << *clean_peak
                  << " without the BOS page, " << *peak << " with it; file " << with_bos.file.size() << " bytes\n";
        EXPECT_GT(*peak, *count + with_bos.file.size());
    }
}

}  // namespace
}  // namespace sound_test
