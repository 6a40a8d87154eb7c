// One link's headers may make the library take at most 16 MiB of heap (its header reading,
// decode tables and decoder, and libogg's streams grown past their first sizes); the open
// file's own buffers come besides. A one-link file whose headers are counted at exactly
// 16 MiB loads; the same file with a vendor string 16 bytes longer, counted 16 bytes more,
// is refused. The file is the encoder's mono 8 kHz tone with, after its own codebooks, a
// book of 65,536 entries with a lookup table that brings the setup header to its 1,048,576
// values, and three residues whose decode maps come from it (some 2.7 MB each); a book of
// 65,536 entries in 3 dimensions and a residue of n partitions over it (n^3 values of its
// decode map, some 40 bytes each); a book without a lookup table whose entries bring the
// count near 16 MiB (some 10 bytes each); and a vendor string that makes up the rest: 16
// bytes of the count for each 16 bytes of string.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/vorbis_check/ogg_buffers_heap.h"
#include "platform/audio/vorbis_check/vorbis_setup_check.h"
#include "tests/sound/load_in_child.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/sound/setup_header_fixture.h"

namespace sound_test {
namespace {

constexpr std::uint64_t kOneLinkHeap = std::uint64_t{16} << 20;  // the most one link may take
constexpr std::uint32_t kOneLinkBookEntries = 65536;             // of the largest books
constexpr std::uint64_t kOneLinkSetupValues = 1048576;           // the most values of all books
constexpr int kOneLinkFrames = 800;

Bytes OneLinkBudgetTone() { return EncodedTone(1, 8000, 0.1f, kOneLinkFrames, 0.05, 0x4C494E4B); }

// How the tone's setup and comment headers are made larger (see the top).
struct OneLinkShape {
    std::uint32_t partitions;  // of the residue over the book of 3 dimensions (1 to 40)
    std::uint32_t entries;     // of the book without a lookup table (0: none)
    std::uint32_t vendor;      // bytes of the vendor string
};

// The tone made larger as `shape` says; empty when it cannot be made.
Bytes OneLinkWith(const OneLinkShape& shape) {
    const Bytes tone = OneLinkBudgetTone();
    std::optional<Headers> headers = ReadHeaders(tone);
    if (!headers) return {};
    const std::vector<CodebookLayout> own = WalkCodebooks(headers->setup);
    std::uint64_t values = 0;
    for (const CodebookLayout& book : own) {
        if (book.lookup == 1 || book.lookup == 2) values += std::uint64_t{book.entries} * book.dimensions;
    }
    const auto dimensions = static_cast<std::uint32_t>((kOneLinkSetupValues - values) / kOneLinkBookEntries);
    std::vector<std::vector<unsigned char>> books = {
        CodebookBits(dimensions, kOneLinkBookEntries, CompleteOrderedTable(kOneLinkBookEntries), 1),
        CodebookBits(3, kOneLinkBookEntries, CompleteOrderedTable(kOneLinkBookEntries), 0)};
    if (shape.entries != 0) books.push_back(CodebookBits(1, shape.entries, CompleteOrderedTable(shape.entries), 0));
    std::optional<Bytes> setup = WithCodebooksAdded(headers->setup, books);
    if (!setup) return {};
    // Two partitions whose classes come from the lookup book: 2^dimensions values of it.
    const auto lookup_book = static_cast<std::uint32_t>(own.size());
    std::vector<std::vector<unsigned char>> residues(3, ResidueBits(2, 0, 1, 2, lookup_book));
    residues.push_back(ResidueBits(2, 0, 1, shape.partitions, lookup_book + 1));
    setup = WithResiduesAdded(*setup, residues);
    if (!setup) return {};
    headers->setup = *setup;
    headers->comment = CommentHeader(shape.vendor, 0, 0);
    return FileWithHeaders(tone, *headers);
}

// What the check counts for the one-link file's link: the whole file's count less the open
// file's own heap (its page buffer holding the largest page); nullopt when it refuses it.
std::optional<std::uint64_t> OneLinkCount(const Bytes& file) {
    const std::optional<std::uint64_t> counted = CheckCount(file);
    if (!counted) return std::nullopt;
    std::size_t largest_page = 0;
    for (const std::size_t at : OggPageStarts(file)) largest_page = std::max(largest_page, OggPageBytes(file, at));
    return *counted - audio::VorbisOpenFileHeap(largest_page);
}

// The shape whose link is counted at exactly kOneLinkHeap: the most partitions, then the most
// entries of the book without a lookup table, that keep the count below it, then the vendor
// string that makes up the rest. nullopt when it cannot be made.
std::optional<OneLinkShape> OneLinkFileAtTheBudget() {
    constexpr std::uint32_t kShortVendor = 15;  // a string of 16 bytes with its terminator
    const auto below = [](const OneLinkShape& shape) {
        const std::optional<std::uint64_t> count = OneLinkCount(OneLinkWith(shape));
        return count.has_value() && *count < kOneLinkHeap;
    };
    OneLinkShape shape{40, 0, kShortVendor};
    while (shape.partitions > 1 && !below(shape)) --shape.partitions;
    shape.entries = kOneLinkBookEntries;
    if (!below({shape.partitions, 0, kShortVendor}) || below(shape)) return std::nullopt;
    std::uint32_t fits = 0;
    while (shape.entries - fits > 1) {
        const std::uint32_t middle = fits + (shape.entries - fits) / 2;
        (below({shape.partitions, middle, kShortVendor}) ? fits : shape.entries) = middle;
    }
    shape.entries = fits;
    const std::optional<std::uint64_t> count = OneLinkCount(OneLinkWith(shape));
    if (!count || (kOneLinkHeap - *count) % 16 != 0 || kOneLinkHeap - *count > 4096) return std::nullopt;
    shape.vendor += static_cast<std::uint32_t>(kOneLinkHeap - *count);
    return shape;
}

TEST(LinkHeapBudget, ALinkCountedAtSixteenMiBLoadsAndSixteenBytesMoreIsRefused) {
    const std::optional<OneLinkShape> at = OneLinkFileAtTheBudget();
    ASSERT_TRUE(at.has_value());
    const Bytes file = OneLinkWith(*at);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(OneLinkCount(file), kOneLinkHeap);
    EXPECT_EQ(LoadOnceInAChild(file), "handle " + std::to_string(kOneLinkFrames));
    const Bytes past = OneLinkWith({at->partitions, at->entries, at->vendor + 16});
    ASSERT_FALSE(past.empty());
    EXPECT_EQ(OneLinkCount(past), std::nullopt);
    EXPECT_EQ(LoadOnceInAChild(past), "-1");
}

}  // namespace
}  // namespace sound_test
