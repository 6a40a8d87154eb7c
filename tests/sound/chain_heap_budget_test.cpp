// The heap of a chained file's headers adds up: libvorbisfile keeps every link's header
// reading until the file is closed, and each link's decode tables once it has read through
// it. The check holds a whole file to 64 MiB of that heap (every link's, with one link's
// decoder besides). Links of one encoder's mono file whose setup headers are each at the
// codebooks' bounds (262,144 entries, 1,048,576 values): 9 of them load, and the library's
// heap stays within 64 MiB while they are read through; 10 are refused. Nine and a last link
// whose lookup book and vendor string bring what the check counts for the file to 64 MiB
// exactly load too; 16 bytes more are refused. A chain of 200 encoder links at the highest
// quality, stereo at 96 kHz, loads.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/vorbis_check/ogg_buffers_heap.h"
#include "platform/audio/vorbis_check/vorbis_comment_reading.h"
#include "platform/audio/vorbis_check/vorbis_header_memory.h"
#include "platform/vorbis_file.h"
#include "tests/sound/load_in_child.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/sound/setup_header_fixture.h"
#include "tests/support/heap_in_use.h"

namespace sound_test {
namespace {

constexpr std::uint64_t kFileHeap = std::uint64_t{64} << 20;  // the figure the check holds a file to
constexpr int kBudgetLinkFrames = 800;

// A tone of `frames` as the encoder writes it.
Bytes BudgetTone(int channels, int rate, float quality, int frames) {
    return EncodedTone(channels, rate, quality, frames, 0.05, 0);
}

// The mono 8 kHz link with books added after its own (ordered lengths of a complete prefix
// code): books of 65,536 entries and none or a lookup table of type 1 (16 dimensions, 1 value
// stored), that bring its setup header to 262,144 entries and 1,048,576 values.
Bytes LinkAtTheBounds() {
    const Bytes file = BudgetTone(1, 8000, 0.1f, kBudgetLinkFrames);
    std::optional<Headers> headers = ReadHeaders(file);
    if (!headers) return {};
    std::uint64_t entries = 0, values = 0;
    for (const CodebookLayout& book : WalkCodebooks(headers->setup)) {
        entries += book.entries;
        if (book.lookup == 1 || book.lookup == 2) values += std::uint64_t{book.entries} * book.dimensions;
    }
    std::vector<std::vector<unsigned char>> books;
    // Values: 16 dimensions a book of a lookup table, the rest in a book of 1 entry.
    const std::uint64_t values_left = 1048576 - values;
    const auto value_entries = static_cast<std::uint32_t>(values_left / 16);
    books.push_back(CodebookBits(16, value_entries, CompleteOrderedTable(value_entries), 1));
    entries += value_entries;
    if (values_left % 16 != 0) {
        books.push_back(CodebookBits(static_cast<std::uint32_t>(values_left % 16), 1, CompleteOrderedTable(1), 1));
        entries += 1;
    }
    for (std::uint64_t left = 262144 - entries; left > 0;) {
        const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, 65536));
        books.push_back(CodebookBits(1, count, CompleteOrderedTable(count), 0));
        left -= count;
    }
    const std::optional<Bytes> setup = WithCodebooksAdded(headers->setup, books);
    if (!setup) return {};
    headers->setup = *setup;
    return FileWithHeaders(file, *headers);
}

// What the check counts for a file of `copies` of `link` and then `last` (one-link files):
// the open file's heap (its page buffer holding the largest page), every link's kept heap (its
// setup and comment headers') and the most one link's decoder takes (the headers are small
// enough for libogg's streams to hold at their first sizes); 0 when a link's headers are not
// read.
std::uint64_t BudgetFileCount(const Bytes& link, int copies, const Bytes& last) {
    std::size_t largest_page = 0;
    for (const Bytes* file : {&link, &last}) {
        for (const std::size_t at : OggPageStarts(*file)) largest_page = std::max(largest_page, OggPageBytes(*file, at));
    }
    std::uint64_t kept = audio::VorbisOpenFileHeap(largest_page);
    std::uint64_t decoding = 0;
    for (const auto& [file, times] : {std::pair<const Bytes*, int>{&link, copies}, {&last, 1}}) {
        const std::optional<Headers> headers = ReadHeaders(*file);
        const std::optional<audio::VorbisLinkMemory> memory =
            headers ? SetupHeaderMemory(*headers) : std::nullopt;
        if (!memory) return 0;
        const std::uint64_t comment =
            audio::VorbisCommentMemory(headers->comment.data(), static_cast<long>(headers->comment.size()));
        kept += static_cast<std::uint64_t>(times) * (memory->kept + comment);
        decoding = std::max(decoding, memory->decoding);
    }
    return kept + decoding;
}

// A comment header whose vendor string is `vendor` bytes, with no comments.
Bytes CommentOfVendor(std::size_t vendor) {
    Bytes packet = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    Put32(packet, static_cast<std::uint32_t>(vendor));
    packet.insert(packet.end(), vendor, 'v');
    Put32(packet, 0);
    packet.push_back(1);  // framing bit
    return packet;
}

// The mono 8 kHz link with a book of `entries` entries, 16 dimensions and a lookup table of
// type 1 added after its own (ordered lengths of a complete prefix code), and a comment
// header of a `vendor`-byte vendor string.
Bytes LinkOfLookupBook(const Bytes& file, std::uint32_t entries, std::size_t vendor) {
    std::optional<Headers> headers = ReadHeaders(file);
    if (!headers) return {};
    const std::optional<Bytes> setup =
        WithCodebooksAdded(headers->setup, {CodebookBits(16, entries, CompleteOrderedTable(entries), 1)});
    if (!setup) return {};
    headers->setup = *setup;
    headers->comment = CommentOfVendor(vendor);
    return FileWithHeaders(file, *headers);
}

// The link that ends a chain of `copies` of `link` and brings what the check counts for the
// whole file to `heap` exactly (a multiple of 16): the mono 8 kHz link with the largest
// lookup book above that keeps the count within `heap`, and a vendor string that makes up
// the rest (16 bytes of the count for each 16 bytes). Empty when it cannot be made.
Bytes LinkToFileHeap(const Bytes& link, int copies, std::uint64_t heap) {
    const Bytes file = BudgetTone(1, 8000, 0.1f, kBudgetLinkFrames);
    const auto count = [&](std::uint32_t entries, std::size_t vendor) {
        return BudgetFileCount(link, copies, LinkOfLookupBook(file, entries, vendor));
    };
    const auto fits = [&](std::uint32_t entries) {
        const std::uint64_t c = count(entries, 0);
        return c != 0 && c <= heap;
    };
    if (!fits(1)) return {};
    std::uint32_t entries = 1, too_many = 65537;
    while (too_many - entries > 1) {
        const std::uint32_t middle = entries + (too_many - entries) / 2;
        (fits(middle) ? entries : too_many) = middle;
    }
    const std::uint64_t left = heap - count(entries, 0);
    if (left > 4096) return {};
    const Bytes last = LinkOfLookupBook(file, entries, left);
    if (BudgetFileCount(link, copies, last) != heap) return {};
    return last;
}

struct BudgetCase {
    const char* name;
    int links;           // at the bounds
    std::uint64_t heap;  // where not 0, what the check counts for the file with one link more
    bool loads;
};

const BudgetCase kBudgetCases[] = {
    {"NineLinksAtTheBounds", 9, 0, true},
    {"TenLinksAtTheBounds", 10, 0, false},
    {"NineLinksAtTheBoundsAndOneToSixtyFourMiB", 9, 67108864, true},
    {"NineLinksAtTheBoundsAndOneToSixteenBytesPastSixtyFourMiB", 9, 67108880, false},
};

void PrintTo(const BudgetCase& c, std::ostream* out) { *out << c.name; }

class ChainHeapBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(ChainHeapBudget, TheChainLoadsWithinTheBudgetOrIsRefused) {
    const BudgetCase& c = GetParam();
    const Bytes link = LinkAtTheBounds();
    ASSERT_FALSE(link.empty());
    Bytes file = ChainOfCopies(link, c.links);
    int links = c.links;
    if (c.heap != 0) {
        const Bytes last = LinkToFileHeap(link, c.links, c.heap);
        ASSERT_FALSE(last.empty());
        EXPECT_EQ(BudgetFileCount(link, c.links, last), c.heap);
        // (The encoder's serial number, 0, is none of the copies'.)
        file.insert(file.end(), last.begin(), last.end());
        ++links;
    }
    EXPECT_EQ(LoadOnceInAChild(file), c.loads ? "handle " + std::to_string(links * kBudgetLinkFrames) : "-1");
    const std::optional<std::uint64_t> heap = HeapOfReadingThrough(file);
    EXPECT_EQ(heap.has_value(), c.loads);
    if (heap) {
        EXPECT_LE(*heap, kFileHeap);
        RecordProperty("heap", std::to_string(*heap));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ChainHeapBudget, ::testing::ValuesIn(kBudgetCases),
                         [](const ::testing::TestParamInfo<BudgetCase>& info) { return std::string(info.param.name); });

// 200 links of 2,048 frames each, stereo at 96 kHz and the encoder's highest quality.
TEST(ChainHeapBudgetOfEncoderLinks, TwoHundredLinksAtTheHighestQualityLoad) {
    const Bytes link = BudgetTone(2, 96000, 1.0f, 2048);
    ASSERT_FALSE(link.empty());
    EXPECT_EQ(LoadOnceInAChild(ChainOfCopies(link, 200)), "handle 409600");
}

// The longest chain of such links the budget admits, as the README states it: 596 at 96 kHz
// and at 44.1 kHz; 597 are refused.
TEST(ChainHeapBudgetOfEncoderLinks, FiveHundredNinetySixLinksAtTheHighestQualityPassAndNoMore) {
    for (const int rate : {96000, 44100}) {
        const Bytes link = BudgetTone(2, rate, 1.0f, 2048);
        ASSERT_FALSE(link.empty());
        EXPECT_TRUE(CheckPasses(ChainOfCopies(link, 596))) << rate << " Hz";
        EXPECT_FALSE(CheckPasses(ChainOfCopies(link, 597))) << rate << " Hz";
    }
}

}  // namespace
}  // namespace sound_test
