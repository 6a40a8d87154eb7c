// The pieces of an Ogg Vorbis link's check, each on its own: the PCM length the library's
// open finds (the first data page with a granule position less the samples of the packets
// ending up to it), the page the library's seek may start from, the audio packets that wait
// for the setup header's modes, and the heap's blocks left for a moment while the headers
// are read and after. The figures are worked out by hand from the library's rules.
#include <gtest/gtest.h>

#include <ogg/ogg.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/audio/vorbis_check/vorbis_audio_packet_check.h"
#include "platform/audio/vorbis_check/vorbis_link_heap.h"
#include "platform/audio/vorbis_check/vorbis_pcm_length.h"
#include "platform/audio/vorbis_check/vorbis_seek_start.h"

namespace sound_test {
namespace {

// ---- the PCM length ----------------------------------------------------------------------

// A page of the link's Vorbis stream, taken after the packets that end before it.
struct PiecePcmPage {
    std::vector<long> blocks;  // block sizes of the audio packets that end before the page
    std::int64_t granule;
    bool data;
};

struct PiecePcmCase {
    const char* name;
    std::uint64_t link_bytes;
    std::vector<PiecePcmPage> pages;
    bool seekable;
};

// Blocks of 256 and 2048 samples: a packet after the first adds a quarter of its block and
// of the last one's, so 256, 2048, 2048 end 576 + 1024 = 1600 samples in.
const PiecePcmCase kPiecePcmCases[] = {
    {"UnderSixtyFourKiBNeedsNoLength", 65535, {{{}, -1, true}}, true},
    {"SixtyFourKiBWithNoGranulePosition", 65536, {{{}, -1, true}}, false},
    {"FirstDataPageAtTheSamplesBeforeIt", 65536, {{{256, 2048, 2048}, 1600, true}, {{}, 1601, true}}, true},
    {"LastPageAtTheFirstSamples", 65536, {{{256, 2048, 2048}, 2000, true}, {{}, 400, true}}, false},
    {"LastPageOneSamplePastTheFirstSamples", 65536, {{{256, 2048, 2048}, 2000, true}, {{}, 401, true}}, true},
    // (A packet the decoder takes as no audio packet adds nothing.)
    {"NoAudioPacketAddsNothing", 65536, {{{256, -1, 2048, 2048}, 2000, true}, {{}, 401, true}}, true},
    // Pages before the data (the setup header's) do not place the first samples.
    {"PagesBeforeTheDataDoNotCount", 65536, {{{}, 0, false}, {{256, 2048, 2048}, 2000, true}, {{}, 401, true}}, true},
    // With no data page with a granule position the first samples are all the packets'.
    {"NoDataPageWithAGranulePosition", 65536, {{{256, 2048, 2048}, -1, true}, {{}, 1600, false}}, false},
};

void PrintTo(const PiecePcmCase& c, std::ostream* out) { *out << c.name; }

class PcmLength : public ::testing::TestWithParam<PiecePcmCase> {};

TEST_P(PcmLength, IsFoundAsTheLibrarysOpenFindsIt) {
    audio::LinkPcmLength length;
    length.Page(GetParam().link_bytes);
    for (const PiecePcmPage& page : GetParam().pages) {
        for (const long block : page.blocks) length.PacketEnds(block);
        length.VorbisPage(page.granule, page.data);
    }
    EXPECT_EQ(length.Seekable(), GetParam().seekable);
}

INSTANTIATE_TEST_SUITE_P(Links, PcmLength, ::testing::ValuesIn(kPiecePcmCases),
                         [](const ::testing::TestParamInfo<PiecePcmCase>& info) { return std::string(info.param.name); });

TEST(PcmLengthPositioned, TakesAGranulePositionAfterTheHeaders) {
    audio::LinkPcmLength length;
    length.AfterTheHeaders(-1);
    EXPECT_FALSE(length.Positioned());
    length.AfterTheHeaders(0);
    EXPECT_TRUE(length.Positioned());
}

// ---- the seek's starting point --------------------------------------------------------------

// A page's header and body as libogg's page search gives them: its flags, granule position,
// serial number and lacing values, over a body of zero bytes.
struct PieceMadePage {
    std::vector<unsigned char> header;
    std::vector<unsigned char> body;

    PieceMadePage(int flags, std::int64_t granule, int serial, const std::vector<unsigned char>& lacing) {
        header = {'O', 'g', 'g', 'S', 0, static_cast<unsigned char>(flags)};
        for (int i = 0; i < 8; ++i) header.push_back(static_cast<unsigned char>(static_cast<std::uint64_t>(granule) >> (8 * i)));
        for (int i = 0; i < 4; ++i) header.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(serial) >> (8 * i)));
        header.resize(26, 0);  // sequence number and checksum
        header.push_back(static_cast<unsigned char>(lacing.size()));
        header.insert(header.end(), lacing.begin(), lacing.end());
        std::size_t bytes = 0;
        for (const unsigned char value : lacing) bytes += value;
        body.assign(bytes, 0);
    }

    // The page, pointing into this one's bytes.
    ogg_page Page() const {
        ogg_page page{};
        page.header = const_cast<unsigned char*>(header.data());
        page.header_len = static_cast<long>(header.size());
        page.body = const_cast<unsigned char*>(body.data());
        page.body_len = static_cast<long>(body.size());
        return page;
    }
};

constexpr int kPieceContinued = 1, kPieceFirst = 2;
constexpr int kPieceStream = 7, kPieceOtherStream = 8;

// Takes `page` as the check does: whether it is one of the data, then its data's rule.
bool TakePieceSeekPage(audio::SeekStartingPoint* start, const PieceMadePage& made, bool* data) {
    const ogg_page page = made.Page();
    *data = start->InData();
    start->PageTaken(page, kPieceStream);
    return !*data || ogg_page_serialno(&page) != kPieceStream || start->TakeDataPage(page, ogg_page_granulepos(&page));
}

TEST(SeekStartingPoint, DataBeginsAfterThePageTheSetupHeaderEndsOnOrOneLaterOnAFirstPage) {
    for (const bool on_first_page : {false, true}) {
        audio::SeekStartingPoint start;
        EXPECT_FALSE(start.InData());
        start.HeadersEnded(on_first_page);
        bool data = false;
        // A BOS page of another stream among the first pages is not the page after them.
        EXPECT_TRUE(TakePieceSeekPage(&start, PieceMadePage(kPieceFirst, 0, kPieceOtherStream, {10}), &data));
        EXPECT_EQ(data, !on_first_page);
        EXPECT_TRUE(TakePieceSeekPage(&start, PieceMadePage(0, 100, kPieceStream, {10}), &data));
        EXPECT_EQ(data, !on_first_page);
        EXPECT_TRUE(TakePieceSeekPage(&start, PieceMadePage(0, 200, kPieceStream, {10}), &data));
        EXPECT_TRUE(data);
    }
}

struct PieceSeekCase {
    const char* name;
    std::vector<PieceMadePage> pages;  // the data pages, in turn
    bool seekable;
};

TEST(SeekStartingPoint, APageThatEndsNoPacketOfItsOwnNeedsAPageToLookBackTo) {
    const PieceSeekCase cases[] = {
        // A continued page with a granule position that ends only the packet it continues.
        {"FirstDataPageEndsOnlyWhatItContinues", {PieceMadePage(kPieceContinued, 500, kPieceStream, {255, 10})}, false},
        {"FirstDataPageEndsAPacketOfItsOwn", {PieceMadePage(kPieceContinued, 500, kPieceStream, {255, 10, 20})}, true},
        // A page before it that starts a packet, or has a granule position of 0 or more.
        {"AfterAPageThatStartsAPacket",
         {PieceMadePage(0, -1, kPieceStream, {255}), PieceMadePage(kPieceContinued, 500, kPieceStream, {255, 10})}, true},
        {"AfterAContinuedPageWithAGranulePosition",
         {PieceMadePage(kPieceContinued, 0, kPieceStream, {10, 20}), PieceMadePage(kPieceContinued, 500, kPieceStream, {255, 10})}, true},
        {"AfterAContinuedPageWithNone",
         {PieceMadePage(kPieceContinued, -1, kPieceStream, {255}), PieceMadePage(kPieceContinued, 500, kPieceStream, {255, 10})}, false},
        // (Without a granule position the seek never stops at the page.)
        {"WithNoGranulePosition", {PieceMadePage(kPieceContinued, -1, kPieceStream, {255, 10})}, true},
    };
    for (const PieceSeekCase& c : cases) {
        audio::SeekStartingPoint start;
        start.HeadersEnded(false);
        bool taken = true, data = false;
        for (const PieceMadePage& page : c.pages) taken = taken && TakePieceSeekPage(&start, page, &data);
        EXPECT_EQ(taken, c.seekable) << c.name;
    }
}

// ---- the audio packets ---------------------------------------------------------------------------

// Two modes, the second of long blocks; blocks of 256 and 2048 samples. A packet's first byte:
// bit 0 clear for audio, bit 1 its mode, then (long blocks) the window flags.
TEST(AudioPacketCheck, PacketsBeforeTheModesWaitForThemAndCountAfter) {
    audio::LinkPcmLength length;
    length.Page(65536);
    audio::AudioPacketCheck packets(&length);
    const unsigned char short_packet[] = {0x00, 0x00};
    const unsigned char long_packet[] = {0x0E, 0x00};
    packets.Starts(short_packet, 2);
    packets.Ends(short_packet, 2);
    packets.Ends(long_packet, 2);
    packets.ModesKnown({2, 2}, {1, 256, 2048});
    packets.Ends(long_packet, 2);
    EXPECT_FALSE(packets.Mishandled());
    // 256, 2048, 2048: 1600 samples before the first data page.
    length.VorbisPage(2000, true);
    length.VorbisPage(400, true);
    EXPECT_FALSE(length.Seekable());
    length.VorbisPage(401, true);
    EXPECT_TRUE(length.Seekable());
}

// With more than 32 modes, a packet of one byte of a mode of long blocks ends before its
// window flags: the seek would mishandle it, whether it came before the modes or after.
TEST(AudioPacketCheck, APacketTheSeekWouldMishandleIsFoundBeforeAndAfterTheModes) {
    const audio::VorbisModes modes = {64, ~std::uint64_t{0}};
    const unsigned char one_byte[] = {0x02};
    for (const bool before : {true, false}) {
        audio::LinkPcmLength length;
        audio::AudioPacketCheck packets(&length);
        if (!before) packets.ModesKnown(modes, {1, 256, 2048});
        packets.Starts(one_byte, 1);
        if (before) packets.ModesKnown(modes, {1, 256, 2048});
        EXPECT_TRUE(packets.Mishandled()) << (before ? "before" : "after");
    }
}

// ---- the heap's blocks left for a moment ----------------------------------------------------------

// A block of n bytes takes n rounded up to 16, with 16 more, of the heap.
TEST(LinkHeap, ABlockLeftWhileTheHeadersAreReadCountsBesideWhatWasHeldThen) {
    audio::LinkHeap heap;
    heap.Moved(100000, true, 30000);  // 130,000 held at that moment
    // Beside 60,000 counted in all, 70,000 more.
    EXPECT_EQ(heap.Memory({20000, 20000, 20000, 0}).moved, 70000u);
    // Beside 200,000 counted in all, none.
    EXPECT_EQ(heap.Memory({100000, 50000, 50000, 0}).moved, 0u);
    // After the headers, a block left counts beside all of it.
    heap.Moved(5000, false, 1000000);
    EXPECT_EQ(heap.Memory({100000, 50000, 50000, 0}).moved, 5000u);
}

TEST(LinkHeap, ThePageBufferGrowsAfterTheHeadersOnlyForAPageNearlyAsLargeAsTheirs) {
    // Pages of 4 KiB or less fit the buffer's first 6 KiB with a read of 2 KiB.
    audio::LinkHeap small;
    small.PageRead(4096, false, 0);
    EXPECT_EQ(small.Memory({}).moved, 0u);
    // A page of 10,000 bytes: the block left is less than the page and a read, 12,047 bytes
    // (a heap block of 12,064).
    audio::LinkHeap after_small_headers;
    after_small_headers.PageRead(1000, true, 0);
    after_small_headers.PageRead(10000, false, 0);
    EXPECT_EQ(after_small_headers.Memory({}).moved, 12064u);
    // After a header page of 12,049 bytes or more the buffer holds 10,000 and a read.
    audio::LinkHeap after_large_headers;
    after_large_headers.PageRead(12049, true, 0);
    after_large_headers.PageRead(10000, false, 0);
    EXPECT_EQ(after_large_headers.Memory({100000, 0, 0, 0}).moved, 0u);
    audio::LinkHeap after_nearly_as_large;
    after_nearly_as_large.PageRead(12047, true, 0);
    after_nearly_as_large.PageRead(10000, false, 0);
    EXPECT_EQ(after_nearly_as_large.Memory({100000, 0, 0, 0}).moved, 12064u);
}

}  // namespace
}  // namespace sound_test
