// Where libvorbisfile's byte seek stops, before another stream's BOS page. The seek (made by
// the open, to the first data page, and by a seek by frame, to a page it looks back to) takes
// pages until the packets a page completes leave it with an audio packet the library gives a
// block size, or one with a granule position. A page whose one packet is of no bytes, or has
// its type bit set, and has no granule position is no stop: a BOS page of another stream after
// it (in one link, or the next link's, after a link's last page) clears the seek's working
// stream, and the seek takes every later page of that link into the library's stream. The
// check refuses such a file; every other layout it passes holds the library's heap, measured
// as an allocator that copies each block it grows would hold it, to its count.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/sound/audio_packet_fixture.h"
#include "tests/sound/bounded_reads_fixture.h"
#include "tests/sound/library_seek_peak_fixture.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/support/heap_in_use.h"

namespace sound_test {
namespace {

constexpr std::uint32_t kForeignSerial = 0x464F5245;

std::uint32_t LinkSerial(std::size_t link) { return 0x42534C30u + static_cast<std::uint32_t>(link); }

// What the page before the other stream's BOS page holds.
enum class Held {
    kEmptyPacket,           // one packet of no bytes
    kHeaderBitPacket,       // one packet of one byte, its type bit set
    kAudioPacket,           // one audio packet
    kAudioThenEmpty,        // an audio packet, then one of no bytes
    kEmptyThenAudio,        // one of no bytes, then an audio packet
    kStartOfAPacket,        // the first 255 bytes of an audio packet (no packet ends there)
    kEndOfAPacket,          // the rest of that packet only (it ends only the one it continues)
};
constexpr int kHeldKinds = 7;

// Where that page is.
enum class Place { kOneLink, kFirstOfAChain, kMiddleOfAChain };

// The page's granule position: none, 0, or the one its last packet has in the encoder's stream.
enum class Granule { kNone, kZero, kItsOwn };

// The encoder's stream the files are made from: its three header packets, and its audio
// packets with their granule positions (paged one a page), a second of noise at quality 1.0
// (packets of 700 to 2,000 bytes).
struct Encoded {
    std::vector<StreamPacket> headers;
    std::vector<StreamPacket> audio;
    std::int64_t frames = 0;  // the granule position of the last
};

const Encoded& Stream() {
    static const Encoded* encoded = [] {
        auto* e = new Encoded;
        const std::vector<StreamPacket> packets = PacketsOf(EncodedNoise(1, 44100, 1.0f, LinkSerial(0), 1));
        e->headers.assign(packets.begin(), packets.begin() + 3);
        e->audio.assign(packets.begin() + 3, packets.end());
        e->frames = e->audio.back().granule;
        return e;
    }();
    return *encoded;
}

// `count` audio packets from the encoder's, from packet `first` on, taken round the stream as
// often as it takes, each granule position past the last.
std::vector<StreamPacket> AudioPackets(std::size_t first, std::size_t count) {
    const Encoded& e = Stream();
    std::vector<StreamPacket> out;
    for (std::size_t n = first; n < first + count; ++n) {
        StreamPacket packet = e.audio[n % e.audio.size()];
        packet.granule += static_cast<std::int64_t>(n / e.audio.size()) * e.frames;
        out.push_back(packet);
    }
    return out;
}

// One link's pages: its headers, `head` audio packets four a page, then the pages of `held`
// (with the granule position `granule` says on the page that ends what it holds), then `tail`
// audio packets, `tail_a_page` a page. Where `bos_at` is given, where the other stream's BOS page goes
// is put there: after the page that ends what `held` holds, or after the first of the two
// pages of kStartOfAPacket.
Bytes LinkOf(std::uint32_t serial, std::size_t head, std::optional<Held> held, Granule granule, std::size_t tail,
             std::size_t tail_a_page, std::size_t* bos_at = nullptr) {
    const Encoded& e = Stream();
    std::vector<StreamPacket> packets = e.headers;
    const std::vector<StreamPacket> head_packets = AudioPackets(0, head);
    packets.insert(packets.end(), head_packets.begin(), head_packets.end());
    std::vector<PageStart> pages = {{0}, {1}};
    for (std::size_t p = 3; p < packets.size(); p += 4) pages.push_back({FirstLacingValueOf(packets, p)});
    std::size_t next = head;  // the encoder's packet that comes next
    std::size_t bos_page = 0;  // the page the BOS page goes before
    if (held) {
        const std::size_t first = packets.size();
        const StreamPacket audio = AudioPackets(next++, 1)[0];
        const StreamPacket empty{{}, audio.granule};
        const StreamPacket header_bit{{1}, audio.granule};
        switch (*held) {
            case Held::kEmptyPacket: packets.push_back(empty); break;
            case Held::kHeaderBitPacket: packets.push_back(header_bit); break;
            case Held::kAudioPacket:
            case Held::kStartOfAPacket:
            case Held::kEndOfAPacket: packets.push_back(audio); break;
            case Held::kAudioThenEmpty: packets.insert(packets.end(), {audio, empty}); break;
            case Held::kEmptyThenAudio: packets.insert(packets.end(), {empty, audio}); break;
        }
        const std::size_t value = FirstLacingValueOf(packets, first);
        const std::optional<std::int64_t> page_granule =
            granule == Granule::kNone ? std::optional<std::int64_t>(-1)
            : granule == Granule::kZero ? std::optional<std::int64_t>(0)
                                        : std::nullopt;
        if (*held == Held::kStartOfAPacket || *held == Held::kEndOfAPacket) {
            pages.push_back({value, -1});
            if (*held == Held::kStartOfAPacket) bos_page = pages.size();
            pages.push_back({value + 1, page_granule});
        } else {
            pages.push_back({value, page_granule});
        }
    }
    if (bos_page == 0) bos_page = pages.size();
    const std::size_t tail_first = packets.size();
    const std::vector<StreamPacket> tail_packets = AudioPackets(next, tail);
    packets.insert(packets.end(), tail_packets.begin(), tail_packets.end());
    for (std::size_t p = tail_first; p < packets.size(); p += tail_a_page) pages.push_back({FirstLacingValueOf(packets, p)});
    const Bytes file = OggPagesOf(serial, packets, pages);
    if (bos_at != nullptr) {
        const std::vector<std::size_t> starts = OggPageStarts(file);
        *bos_at = bos_page < starts.size() ? starts[bos_page] : file.size();
    }
    return file;
}

// Another stream's first page: an identification header, BOS and EOS, as its only page.
Bytes ForeignBosPage() { return OggPagesOf(kForeignSerial, {Stream().headers[0]}, {{0}}); }

struct Layout {
    Place place;
    Held held;
    Granule granule;
    std::size_t tail;             // audio packets after it
    std::size_t tail_a_page = 30;  // of them (up to 240 lacing values)
    std::size_t head = 0;         // audio packets before it (0: it is the link's first data page)
};

// The file: for one link, the link with the other stream's BOS page after the pages of
// `held`; for a chain, a link that ends with them, followed by a link of the tail (and, for a
// middle link, one short link before). Where those pages are the link's first data pages, as
// in the table, the open's byte seek lands on them.
Bytes FileOf(const Layout& layout) {
    constexpr std::size_t kHead = 12;  // of a link with no such pages
    if (layout.place == Place::kOneLink) {
        std::size_t at = 0;
        Bytes file = LinkOf(LinkSerial(0), layout.head, layout.held, layout.granule, layout.tail, layout.tail_a_page, &at);
        const Bytes foreign = ForeignBosPage();
        file.insert(file.begin() + static_cast<long>(at), foreign.begin(), foreign.end());
        return file;
    }
    Bytes file;
    std::size_t link = 0;
    if (layout.place == Place::kMiddleOfAChain) file = LinkOf(LinkSerial(link++), kHead, std::nullopt, Granule::kNone, 8, 8);
    const Bytes ending = LinkOf(LinkSerial(link++), layout.head, layout.held, layout.granule, 0, 8);
    const Bytes next = LinkOf(LinkSerial(link++), kHead, std::nullopt, Granule::kNone, layout.tail, layout.tail_a_page);
    file.insert(file.end(), ending.begin(), ending.end());
    file.insert(file.end(), next.begin(), next.end());
    return file;
}

// The most heap libvorbisfile holds at once while it opens `file` (with no check before it),
// seeks by frame to `seeks` frames spread over the stream and to each link's start, and reads
// a little after each; nullopt when the open fails.
std::optional<std::uint64_t> LibraryPeak(const Bytes& file, int seeks) {
    return LibraryPeakOfSeeks(file, [&](OggVorbis_File* vorbis_file) {
        std::vector<std::int64_t> targets;
        std::int64_t link_start = 0;
        for (long link = 0; link < ov_streams(vorbis_file); ++link) {
            targets.push_back(link_start);
            link_start += ov_pcm_total(vorbis_file, static_cast<int>(link));
        }
        for (int n = 1; n <= seeks; ++n) targets.push_back(ov_pcm_total(vorbis_file, -1) * n / (seeks + 1));
        return targets;
    });
}

std::string NameOf(const Layout& l) {
    return "place " + std::to_string(static_cast<int>(l.place)) + ", held " + std::to_string(static_cast<int>(l.held)) +
           ", granule " + std::to_string(static_cast<int>(l.granule)) + ", tail " + std::to_string(l.tail);
}

// The check's answer for the layout's file, and where it passes, the library's peak held to
// its count.
std::optional<std::uint64_t> CheckAndHold(const Layout& layout, int seeks) {
    const Bytes file = FileOf(layout);
    const std::optional<std::uint64_t> count = CheckCount(file);
    if (!count) return std::nullopt;
    const std::optional<std::uint64_t> peak = LibraryPeak(file, seeks);
    EXPECT_TRUE(peak.has_value()) << NameOf(layout);
    if (peak) {
        EXPECT_LE(*peak, *count) << NameOf(layout) << ": the library took more than was counted";
    }
    return count;
}

// About 3 MB of audio after the page: the seek that does not stop takes it all.
constexpr std::size_t kTailPackets = 2600;

struct TableRow {
    Place place;
    Held held;
    Granule granule;
    bool refused;
};

const TableRow kTable[] = {
    {Place::kOneLink, Held::kEmptyPacket, Granule::kNone, true},
    {Place::kOneLink, Held::kEmptyPacket, Granule::kZero, false},
    {Place::kOneLink, Held::kHeaderBitPacket, Granule::kNone, true},
    {Place::kOneLink, Held::kHeaderBitPacket, Granule::kZero, false},
    {Place::kOneLink, Held::kAudioPacket, Granule::kNone, false},
    {Place::kOneLink, Held::kAudioPacket, Granule::kZero, false},
    {Place::kFirstOfAChain, Held::kEmptyPacket, Granule::kNone, true},
    {Place::kFirstOfAChain, Held::kEmptyPacket, Granule::kZero, false},
    {Place::kFirstOfAChain, Held::kHeaderBitPacket, Granule::kNone, true},
    {Place::kFirstOfAChain, Held::kHeaderBitPacket, Granule::kZero, false},
    {Place::kFirstOfAChain, Held::kAudioPacket, Granule::kNone, false},
    {Place::kFirstOfAChain, Held::kAudioPacket, Granule::kZero, false},
    {Place::kMiddleOfAChain, Held::kEmptyPacket, Granule::kNone, true},
    {Place::kMiddleOfAChain, Held::kEmptyPacket, Granule::kZero, false},
    {Place::kMiddleOfAChain, Held::kHeaderBitPacket, Granule::kNone, true},
    {Place::kMiddleOfAChain, Held::kHeaderBitPacket, Granule::kZero, false},
    // (A middle link with no granule position after its headers is refused as it always was.)
    {Place::kMiddleOfAChain, Held::kAudioPacket, Granule::kNone, true},
    {Place::kMiddleOfAChain, Held::kAudioPacket, Granule::kZero, false},
};

TEST(ByteSeekStop, APageOfOnePacketWithNoBlockSizeAndNoGranuleBeforeAnotherStreamsBosPageIsRefused) {
    for (const TableRow& row : kTable) {
        const Layout layout{row.place, row.held, row.granule, kTailPackets};
        const std::optional<std::uint64_t> count = CheckAndHold(layout, 4);
        EXPECT_EQ(!count.has_value(), row.refused) << NameOf(layout);
    }
}

// What the library does with the refused rows when nothing stops it: the byte seek takes the
// tail in, far past the count of the same file with the BOS page's link left whole.
TEST(ByteSeekStop, TheLibrarysSeekTakesTheTailInWhereTheRuleRefuses) {
    for (const Place place : {Place::kOneLink, Place::kFirstOfAChain}) {
        const Layout refused{place, Held::kEmptyPacket, Granule::kNone, kTailPackets};
        const Layout control{place, Held::kEmptyPacket, Granule::kZero, kTailPackets};
        const Bytes file = FileOf(refused);
        const std::optional<std::uint64_t> count = CheckCount(FileOf(control));
        ASSERT_TRUE(count.has_value()) << NameOf(control);
        const std::optional<std::uint64_t> peak = LibraryPeak(file, 0);
        ASSERT_TRUE(peak.has_value()) << NameOf(refused);
        std::cout << NameOf(refused) << ": file " << file.size() << " bytes, library peak " << *peak
                  << ", the control's count " << *count << "\n";
        EXPECT_GT(*peak, *count + file.size() / 2) << NameOf(refused);
    }
}

// With no check before the library, the bound on what each call reads holds a layout the check
// refuses, with a tail of some 20 MB, longer than a call's budget: the open, whose byte seek
// would take the tail in (some 40 MB of heap), is cut, and the library's heap ends within a
// file's budget (64 MiB). (The table's rows take in 3 MB, which the bound lets through.)
TEST(ByteSeekStop, WithNoCheckTheBoundHoldsTheRefusedLayoutsWithinAFilesBudget) {
    constexpr std::uint64_t kFileBudget = std::uint64_t{64} << 20;
    const Layout layout{Place::kOneLink, Held::kEmptyPacket, Granule::kNone, 17000};
    const Bytes file = FileOf(layout);
    ASSERT_GT(file.size(), std::size_t{20} << 20);
    const BoundedReads got = ReadThroughTheBound(file, 4, false);
    std::cout << NameOf(layout) << ": file " << file.size() << " bytes, peak " << got.peak << (got.cut ? ", cut" : "") << "\n";
    EXPECT_TRUE(got.cut) << NameOf(layout);
    EXPECT_FALSE(got.opened) << NameOf(layout);
    EXPECT_LE(got.peak, kFileBudget) << NameOf(layout);
}

// Layouts drawn from the same parts, a tail of some 300 KB each (past any count of such a
// link): a page of each kind and granule position, before another stream's BOS page in one
// link or at the end of a link of a chain of two or three; each refused, or its count holds
// the library's peak.
TEST(ByteSeekStop, GeneratedLayoutsAreRefusedOrCounted) {
    std::mt19937 random(87);
    int refused = 0, counted = 0;
    for (int n = 0; n < 300; ++n) {
        Layout layout;
        layout.place = static_cast<Place>(random() % 3);
        layout.held = static_cast<Held>(random() % kHeldKinds);
        layout.granule = static_cast<Granule>(random() % 3);
        layout.tail = 240 + random() % 40;
        layout.head = random() % 2 == 0 ? 0 : random() % 9;
        if (CheckAndHold(layout, 2)) {
            ++counted;
        } else {
            ++refused;
        }
        if (HasFailure()) break;
    }
    std::cout << refused << " refused, " << counted << " counted\n";
    EXPECT_GT(refused, 0);
    EXPECT_GT(counted, 0);
}

}  // namespace
}  // namespace sound_test
