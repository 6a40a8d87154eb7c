// The heap libvorbis takes for a setup header past its codebooks. The decoder's set-up
// builds a decode map for every residue (used by a mapping or not): one allocation of
// dimensions × 4 bytes for each of the partitions^dimensions entries of its group book,
// and an array of pointers to them. An encoder's mono file with one 65,536-entry book of
// 16 dimensions added (a few bytes of ordered lengths, no lookup table) and residues of 2
// partitions that take it as group book: each residue's map is some 5.5 MiB. The check holds
// one link's headers to 16 MiB of the library's heap (their reading, decode tables and
// decoder): two such residues load, three are refused, and so is a header of 64 residues.
// Residues of books of 16, 4 and 2 dimensions and a book of unused entries bring what the
// check counts for a setup header to 16 MiB exactly: that file loads, and one of 16 bytes more
// is refused. A file that passes makes the library take no more heap than that while it is
// opened and read through, nor more than the check counted for it.
#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/vorbis_check/vorbis_comment_reading.h"
#include "platform/audio/vorbis_check/vorbis_header_memory.h"
#include "platform/audio/vorbis_check/vorbis_setup_check.h"
#include "platform/vorbis_file.h"
#include "tests/sound/load_in_child.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/sound/setup_header_fixture.h"
#include "tests/support/heap_in_use.h"

namespace sound_test {
namespace {

constexpr int kMapToneFrames = 8000;
constexpr std::uint64_t kOneLinkHeap = std::uint64_t{16} << 20;  // the figure the check holds a link to

// A second of a tone as the encoder writes it.
Bytes MapTone(int channels, int rate, float quality) {
    return EncodedTone(channels, rate, quality, rate, 0.07, 0x4D415053);
}

// The mono 8 kHz tone with a 65,536-entry book of 16 dimensions added after its own books,
// and `residues` residues of 2 partitions with it as group book after its own residues (0:
// as many as make 64 residues in all). Empty when it cannot be made.
Bytes LargeGroupBookFile(int residues) {
    const Bytes file = MapTone(1, 8000, 0.1f);
    std::optional<Headers> headers = ReadHeaders(file);
    if (!headers) return {};
    const std::uint32_t group_book = static_cast<std::uint32_t>(WalkCodebooks(headers->setup).size());
    const std::optional<Bytes> with_book =
        WithCodebooksAdded(headers->setup, {CodebookBits(16, 65536, CompleteOrderedTable(65536), 0)});
    if (!with_book) return {};
    const std::optional<ResidueSection> own = FindResidues(*with_book);
    if (!own) return {};
    const int count = residues != 0 ? residues : 64 - static_cast<int>(own->count);
    const std::vector<std::vector<unsigned char>> added(static_cast<std::size_t>(count),
                                                        ResidueBits(2, 0, 1, 2, group_book));
    const std::optional<Bytes> setup = WithResiduesAdded(*with_book, added);
    if (!setup) return {};
    headers->setup = *setup;
    return FileWithHeaders(file, *headers);
}

// The books a link of a given count is made with, added after the tone's own (none used by
// its audio): books of 65,536 entries of 16 and 4 dimensions and of 4,096 entries of 2
// (ordered lengths of a complete prefix code), then a sparse book of `unused` entries none of
// which is used (the library keeps its lengths, a byte an entry). Its first book's index too.
struct BudgetBooks {
    Headers headers;
    std::uint32_t first = 0;
};

std::optional<BudgetBooks> HeadersWithBudgetBooks(const Bytes& file, std::uint32_t unused) {
    std::optional<Headers> headers = ReadHeaders(file);
    if (!headers) return std::nullopt;
    const auto first = static_cast<std::uint32_t>(WalkCodebooks(headers->setup).size());
    const std::optional<Bytes> setup = WithCodebooksAdded(
        headers->setup, {CodebookBits(16, 65536, CompleteOrderedTable(65536), 0),
                         CodebookBits(4, 65536, CompleteOrderedTable(65536), 0),
                         CodebookBits(2, 4096, CompleteOrderedTable(4096), 0),
                         CodebookBits(1, unused, UnorderedTable(std::vector<int>(unused, 0), true), 0)});
    if (!setup) return std::nullopt;
    headers->setup = *setup;
    return BudgetBooks{*headers, first};
}

// Residues added after the tone's own, each with `partitions` and one of the first three
// books above as its group book.
struct BudgetResidue {
    std::uint32_t book;  // 0 to 2, of the books added
    std::uint32_t partitions;
};

std::optional<Headers> WithBudgetResidues(const std::optional<BudgetBooks>& books,
                                          const std::vector<BudgetResidue>& residues) {
    if (!books) return std::nullopt;
    std::vector<std::vector<unsigned char>> added;
    for (const BudgetResidue& r : residues) added.push_back(ResidueBits(2, 0, 1, r.partitions, books->first + r.book));
    const std::optional<Bytes> setup = WithResiduesAdded(books->headers.setup, added);
    if (!setup) return std::nullopt;
    Headers headers = books->headers;
    headers.setup = *setup;
    return headers;
}

// What the check holds to the link's figure: the heap of the setup header's reading, decode
// tables and decoder, and of the comment header's reading (with the link's share of the
// library's tables); 0 when the setup header is not read. (The headers are small enough for
// libogg's stream to hold them at its first size.)
std::uint64_t BudgetLinkCount(const std::optional<Headers>& headers) {
    if (!headers) return 0;
    const std::optional<audio::VorbisLinkMemory> memory = SetupHeaderMemory(*headers);
    return memory ? memory->kept + memory->decoding +
                        audio::VorbisCommentMemory(headers->comment.data(), static_cast<long>(headers->comment.size()))
                  : 0;
}

// The mono 8 kHz tone with the books above and residues of them that bring what the check
// counts for its setup header to `heap` exactly (a multiple of 16): residues, the largest
// decode maps first, while they leave the count at least 1 KiB below it, then the unused
// book's entries for the rest (16 bytes of the count for each 16 entries). Empty when it
// cannot be made.
Bytes FileOfLinkHeap(std::uint64_t heap) {
    const Bytes file = MapTone(1, 8000, 0.1f);
    const std::optional<BudgetBooks> books = HeadersWithBudgetBooks(file, 16);
    const std::uint64_t base = BudgetLinkCount(WithBudgetResidues(books, {}));
    const std::optional<ResidueSection> own = books ? FindResidues(books->headers.setup) : std::nullopt;
    if (base == 0 || base > heap || !own) return {};
    // What each residue adds, alone.
    std::vector<std::pair<std::uint64_t, BudgetResidue>> residues;
    const std::uint32_t most_partitions[3] = {2, 16, 64};  // partitions^dimensions within the book
    for (std::uint32_t book = 0; book < 3; ++book) {
        for (std::uint32_t partitions = 1; partitions <= most_partitions[book]; ++partitions) {
            const std::uint64_t count = BudgetLinkCount(WithBudgetResidues(books, {{book, partitions}}));
            if (count <= base) return {};
            residues.push_back({count - base, {book, partitions}});
        }
    }
    std::sort(residues.begin(), residues.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<BudgetResidue> chosen;
    std::uint64_t left = heap - base;
    for (const auto& [adds, residue] : residues) {
        while (adds + 1024 <= left && own->count + chosen.size() < 64) {
            chosen.push_back(residue);
            left -= adds;
        }
    }
    const std::uint64_t count = BudgetLinkCount(WithBudgetResidues(books, chosen));
    if (count == 0 || count > heap || heap - count > 60000) return {};
    const std::optional<Headers> headers =
        WithBudgetResidues(HeadersWithBudgetBooks(file, static_cast<std::uint32_t>(16 + heap - count)), chosen);
    if (BudgetLinkCount(headers) != heap) return {};
    return FileWithHeaders(file, *headers);
}

struct GroupBookCase {
    const char* name;
    int residues;        // of the large book (0: as many as make 64 in all)
    std::uint64_t heap;  // or, where not 0, the file of what the check counts for its setup header
    const char* load;    // what the engine's load gives
};

const GroupBookCase kGroupBookCases[] = {
    {"TwoResidues", 2, 0, "handle 8000"},
    {"ThreeResidues", 3, 0, "-1"},
    {"SixtyFourResiduesInAll", 0, 0, "-1"},
    {"CountedAtSixteenMiB", 0, 16777216, "handle 8000"},
    {"CountedSixteenBytesPastSixteenMiB", 0, 16777232, "-1"},
};

void PrintTo(const GroupBookCase& c, std::ostream* out) { *out << c.name; }

class LargeGroupBook : public ::testing::TestWithParam<GroupBookCase> {};

TEST_P(LargeGroupBook, LoadsWithinTheFigureOrIsRefused) {
    const GroupBookCase& c = GetParam();
    const Bytes file = c.heap != 0 ? FileOfLinkHeap(c.heap) : LargeGroupBookFile(c.residues);
    ASSERT_FALSE(file.empty());
    // The setup header is a few bytes longer than the encoder's, and the library reads it.
    const std::optional<Headers> headers = ReadHeaders(file);
    ASSERT_TRUE(headers.has_value());
    EXPECT_LT(headers->setup.size(), 5000u);
    if (c.heap != 0) {
        EXPECT_EQ(BudgetLinkCount(headers), c.heap);
    }
    EXPECT_EQ(HeaderTheLibraryRefuses(*headers), -1);
    EXPECT_EQ(LoadOnceInAChild(file), c.load);
}

INSTANTIATE_TEST_SUITE_P(Files, LargeGroupBook, ::testing::ValuesIn(kGroupBookCases),
                         [](const ::testing::TestParamInfo<GroupBookCase>& info) { return std::string(info.param.name); });

// What the check counts for a file it passes; 0 for one it refuses.
std::uint64_t CountedHeap(const Bytes& file) {
    OggMemorySource source{&file, 0};
    std::uint64_t counted = 0;
    return audio::VorbisStreamDecodable(&source, kOggMemoryCallbacks, &counted) ? counted : 0;
}

// The encoder's files of a few settings and the file of two residues of the large book:
// the library's heap, while it opens and reads each through, stays within 16 MiB and within
// what the check counted for its headers.
TEST(SetupHeaderMemory, TheLibrarysHeapStaysWithinTheFigureAndTheCount) {
    struct Subject {
        const char* name;
        Bytes file;
    };
    const Subject subjects[] = {
        {"mono 8 kHz q-0.1", MapTone(1, 8000, -0.1f)},
        {"stereo 44.1 kHz q0.3", MapTone(2, 44100, 0.3f)},
        {"stereo 96 kHz q1", MapTone(2, 96000, 1.0f)},
        {"6 channels 22.05 kHz q0", MapTone(6, 22050, 0.0f)},
        {"two residues of the large book", LargeGroupBookFile(2)},
        {"counted at 16 MiB", FileOfLinkHeap(16777216)},
    };
    for (const Subject& subject : subjects) {
        ASSERT_FALSE(subject.file.empty()) << subject.name;
        const std::optional<std::uint64_t> heap = HeapOfReadingThrough(subject.file);
        ASSERT_TRUE(heap.has_value()) << subject.name;
        const std::uint64_t counted = CountedHeap(subject.file);
        EXPECT_LE(*heap, kOneLinkHeap) << subject.name;
        EXPECT_LE(*heap, counted) << subject.name;
        // Counted sensibly: not a multiple of what is taken.
        EXPECT_LE(counted, 2 * *heap + (64u << 10)) << subject.name;
        RecordProperty(subject.name, std::to_string(*heap) + " of " + std::to_string(counted));
    }
}

// The setup header read as libvorbis's header reader reads it: encoders' setup headers with
// one bit flipped past their codebooks (in the floors, residues, mappings and modes), or cut
// short there. Where the walk finds a header unreadable, the library's reader refuses it;
// where the walk reads it, so does the library.
TEST(SetupHeaderMemory, TheWalkReadsWhatTheLibrarysReaderReads) {
    int unreadable = 0, read = 0;
    for (const Bytes& file : {MapTone(1, 8000, -0.1f), MapTone(2, 44100, 0.5f), MapTone(6, 22050, 1.0f)}) {
        const std::optional<Headers> headers = ReadHeaders(file);
        ASSERT_TRUE(headers.has_value());
        const std::vector<CodebookLayout> books = WalkCodebooks(headers->setup);
        ASSERT_FALSE(books.empty());
        audio::VorbisStreamShape shape;
        ASSERT_TRUE(audio::ReadVorbisIdentification(headers->identification.data(),
                                                    static_cast<long>(headers->identification.size()), &shape));
        const std::size_t first = books.back().end;
        const std::size_t bits = headers->setup.size() * 8;
        for (std::size_t at = first; at < bits; ++at) {
            for (const bool cut : {false, true}) {
                Bytes setup = headers->setup;
                if (cut) {
                    if (at % 8 != 0) continue;
                    setup.resize(at / 8);
                } else {
                    setup[at / 8] = static_cast<unsigned char>(setup[at / 8] ^ (1u << (at % 8)));
                }
                audio::VorbisLinkMemory memory;
                const audio::SetupReading walk = audio::ReadVorbisSetup(
                    setup.data(), static_cast<long>(setup.size()), shape, {65536, 262144, 1048576}, &memory);
                vorbis_info info;
                vorbis_comment comment;
                vorbis_info_init(&info);
                vorbis_comment_init(&comment);
                const Bytes* packets[3] = {&headers->identification, &headers->comment, &setup};
                int library = 0;
                for (int i = 0; i < 3 && library == 0; ++i) {
                    ogg_packet packet = HeaderPacket(*packets[i], i);
                    library = vorbis_synthesis_headerin(&info, &comment, &packet);
                }
                vorbis_comment_clear(&comment);
                vorbis_info_clear(&info);
                if (walk == audio::SetupReading::kUnreadable) {
                    ++unreadable;
                    EXPECT_NE(library, 0) << "bit " << at << (cut ? " cut" : " flipped");
                } else if (walk == audio::SetupReading::kRead) {
                    ++read;
                    EXPECT_EQ(library, 0) << "bit " << at << (cut ? " cut" : " flipped");
                }
            }
        }
    }
    // Both kinds are met often.
    EXPECT_GE(unreadable, 1000);
    EXPECT_GE(read, 1000);
    RecordProperty("unreadable", std::to_string(unreadable));
    RecordProperty("read", std::to_string(read));
}

}  // namespace
}  // namespace sound_test
