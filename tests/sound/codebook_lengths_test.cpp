// The code lengths of a setup header's codebooks, as the platform's open of an Ogg Vorbis
// stream takes them and as libvorbis's decoder set-up takes them. An encoder-made file's
// codebooks are given other length tables: for the book's own used entries the 5-bit fields
// are rewritten in place; a table of fewer used entries (sparse) or an ordered one is
// written where the book's table was, the rest of the setup header moved up and zero bits
// after its end. The setup header keeps its size and the page its layout (its checksum made
// right again). For each table the platform's open must give a reader exactly when the
// library sets a decoder up from the three headers. Relies on libogg and libvorbis.
#include <vorbis/codec.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/vorbis_file.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/sound/setup_header_fixture.h"

namespace sound_test {
namespace {

enum class Form {
    kAsTheBook,  // the book's own form when the used entries are its own, a sparse table otherwise
    kOrdered,
};

// The table `book` would have with `lengths` (one for each entry, 0 for an unused one) in
// `form`; empty when it cannot.
std::vector<unsigned char> TableFor(const CodebookLayout& book, const std::vector<int>& lengths, Form form) {
    if (lengths.size() != book.entries) return {};
    for (const int l : lengths) {
        if (l < 0 || l > 32) return {};
    }
    if (form == Form::kOrdered) return OrderedTable(lengths);
    bool same_used = !book.ordered;
    for (std::size_t e = 0; e < lengths.size(); ++e) same_used = same_used && (lengths[e] > 0) == (book.lengths[e] > 0);
    return UnorderedTable(lengths, !same_used || book.sparse);
}

// Whether the table fits in the bits of the book's own.
bool Fits(const CodebookLayout& book, const std::vector<unsigned char>& table) {
    return !table.empty() && table.size() <= book.lengths_end - book.lengths_begin;
}

// The setup header with `book`'s code lengths replaced by `lengths` (one for each entry, 0
// for an unused one). When the used entries are the book's own (and the form too), the
// 5-bit fields are rewritten where they are and nothing else moves. Otherwise the table is
// written again, as a sparse or an ordered one, the bits after it move up, and zero bits
// fill the packet to its old size (the header's reader stops at its framing bit); nullopt
// when the new table cannot be written or would not fit in the old one's bits.
std::optional<Bytes> WithLengths(const Bytes& setup, const CodebookLayout& book, const std::vector<int>& lengths,
                                 Form form = Form::kAsTheBook) {
    const std::vector<unsigned char> table = TableFor(book, lengths, form);
    if (!Fits(book, table)) return std::nullopt;
    const PacketBits bits(setup);
    std::vector<unsigned char> out(bits.bits().begin(), bits.bits().begin() + static_cast<long>(book.lengths_begin));
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), bits.bits().begin() + static_cast<long>(book.lengths_end), bits.bits().end());
    out.resize(bits.size(), 0);
    return PackBits(out);
}

// What libvorbis makes of the three headers.
enum class Library { kHeaderRefused, kSetUpRefused, kSetsUp };

Library LibrarySetsUp(const Headers& headers, const Bytes& setup) {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    const Bytes* packets[3] = {&headers.identification, &headers.comment, &setup};
    Library result = Library::kSetsUp;
    for (int i = 0; i < 3 && result == Library::kSetsUp; ++i) {
        ogg_packet packet = HeaderPacket(*packets[i], i);
        if (vorbis_synthesis_headerin(&info, &comment, &packet) != 0) result = Library::kHeaderRefused;
    }
    if (result == Library::kSetsUp) {
        vorbis_dsp_state dsp;
        if (vorbis_synthesis_init(&dsp, &info) == 0) {
            vorbis_dsp_clear(&dsp);
        } else {
            result = Library::kSetUpRefused;
        }
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return result;
}

// Whether the platform's open gives a reader for `file`.
bool PlatformOpens(const Bytes& file) {
    OggMemorySource source{&file, 0};
    OggVorbisReader* reader = OggVorbisOpen(&source, kOggMemoryCallbacks);
    if (reader == nullptr) return false;
    OggVorbisClose(reader);
    return true;
}

// `file` with its setup header's bytes replaced by `setup` (of the same size) and its
// second page's checksum made right again.
Bytes FileWithSetup(const Bytes& file, const Headers& headers, const Bytes& setup) {
    Bytes out = file;
    std::copy(setup.begin(), setup.end(), out.begin() + static_cast<long>(headers.setup_at));
    SetOggPageCrc(out, OggPageStarts(out)[1]);
    return out;
}

std::string Describe(const std::vector<int>& lengths) {
    std::ostringstream text;
    for (std::size_t i = 0; i < lengths.size(); ++i) text << (i == 0 ? "" : ",") << lengths[i];
    return text.str();
}

// Draws from a fixed seed, from the generator's own output (whose sequence the standard
// fixes), so that the cases are the same with any standard library.
class Draw {
public:
    explicit Draw(std::uint32_t seed) : engine_(seed) {}
    std::uint32_t Below(std::size_t n) { return static_cast<std::uint32_t>(engine_() % n); }
    void Shuffle(std::vector<int>* values) {
        for (std::size_t i = values->size(); i > 1; --i) std::swap((*values)[i - 1], (*values)[Below(i)]);
    }

private:
    std::mt19937 engine_;
};

// How a full binary tree grows: a leaf shallower than 32 levels is split into two one level
// down, any such leaf, the deepest such leaf (a chain down to 32 levels first), or either
// by turns at random.
enum class Split { kAny, kDeepest, kMixed };

// The depths of the leaves of a full binary tree of `leaves` leaves (2 or more), in the
// order they were made: the code lengths of a complete prefix code.
std::vector<int> FullTreeDepths(std::size_t leaves, Split split, Draw* draw) {
    std::vector<int> depths{0};
    while (depths.size() < leaves) {
        std::vector<std::size_t> open;
        std::size_t deepest = 0;
        for (std::size_t i = 0; i < depths.size(); ++i) {
            if (depths[i] >= 32) continue;
            if (open.empty() || depths[i] > depths[deepest]) deepest = i;
            open.push_back(i);
        }
        const bool chain = split == Split::kDeepest || (split == Split::kMixed && draw->Below(2) == 0);
        const std::size_t pick = chain ? deepest : open[draw->Below(open.size())];
        ++depths[pick];
        depths.push_back(depths[pick]);
    }
    return depths;
}

enum class Order { kShuffled, kLongFirst, kShortFirst };

void Arrange(std::vector<int>* lengths, Order order, Draw* draw) {
    if (order == Order::kShuffled) draw->Shuffle(lengths);
    if (order == Order::kLongFirst) std::sort(lengths->begin(), lengths->end(), std::greater<int>());
    if (order == Order::kShortFirst) std::sort(lengths->begin(), lengths->end());
}

// Whether the used entries' lengths (those above 0) form a complete prefix code: the sum
// of 2^-length over them is exactly 1.
bool CompleteCode(const std::vector<int>& lengths) {
    std::uint64_t sum = 0;  // in units of 2^-32
    for (const int l : lengths) {
        if (l > 0) sum += std::uint64_t{1} << (32 - l);
    }
    return sum == (std::uint64_t{1} << 32);
}

int UsedOf(const std::vector<int>& lengths) {
    return static_cast<int>(std::count_if(lengths.begin(), lengths.end(), [](int l) { return l > 0; }));
}

// The code lengths a check computed from the codebook walk alone would take: a complete
// prefix code, or at most one used entry.
bool CompleteOrAtMostOne(const std::vector<int>& lengths) { return UsedOf(lengths) <= 1 || CompleteCode(lengths); }

// `used` lengths given, in order, to the first of the book's used entries, the rest unused.
std::vector<int> OnUsedEntries(const CodebookLayout& book, const std::vector<int>& used) {
    std::vector<int> lengths(book.entries, 0);
    std::size_t next = 0;
    for (std::size_t e = 0; e < lengths.size() && next < used.size(); ++e) {
        if (book.lengths[e] > 0) lengths[e] = used[next++];
    }
    return lengths;
}

struct LengthCase {
    std::string kind;
    int book;
    std::vector<int> lengths;  // one for each of the book's entries
    Form form = Form::kAsTheBook;
};

// The cases drawn for one book: tables for its own used entries (rewritten in place), and
// tables with fewer used entries (written as a sparse table).
void DrawCases(const CodebookLayout& book, std::vector<LengthCase>* cases) {
    const std::size_t used = static_cast<std::size_t>(book.Used());
    Draw draw(0x5EED0000u + static_cast<std::uint32_t>(book.index));
    const auto add = [&](const char* kind, const std::vector<int>& on_used) {
        cases->push_back({kind, book.index, OnUsedEntries(book, on_used)});
    };
    const Order orders[] = {Order::kShuffled, Order::kLongFirst, Order::kShortFirst};
    if (used >= 2) {
        for (int i = 0; i < 12; ++i) {
            std::vector<int> code = FullTreeDepths(used, Split::kAny, &draw);
            Arrange(&code, Order::kShuffled, &draw);
            add("complete", code);
        }
        for (int i = 0; i < 4; ++i) {
            std::vector<int> code = FullTreeDepths(used, i == 0 ? Split::kDeepest : Split::kMixed, &draw);
            Arrange(&code, Order::kLongFirst, &draw);
            add("complete, long codes first", code);
            Arrange(&code, Order::kShortFirst, &draw);
            add("complete, short codes first", code);
        }
        for (int i = 0; i < 10; ++i) {
            std::vector<int> code = FullTreeDepths(used, i % 2 == 0 ? Split::kAny : Split::kMixed, &draw);
            std::vector<std::size_t> longer, shorter;
            for (std::size_t e = 0; e < code.size(); ++e) {
                if (code[e] < 32) longer.push_back(e);
                if (code[e] > 1) shorter.push_back(e);
            }
            std::vector<int> under = code, over = code;
            ++under[longer[draw.Below(longer.size())]];
            --over[shorter[draw.Below(shorter.size())]];
            Arrange(&under, orders[i % 3], &draw);
            Arrange(&over, orders[i % 3], &draw);
            add("under-full by one length", under);
            add("over-full by one length", over);
        }
        for (int i = 0; i < 3 && used >= 32; ++i) {
            // A complete code of one entry more, with two 32-bit codes; one of them dropped.
            std::vector<int> code = FullTreeDepths(used + 1, i == 0 ? Split::kDeepest : Split::kMixed, &draw);
            const auto at = std::find(code.begin(), code.end(), 32);
            if (at == code.end()) continue;
            code.erase(at);
            Arrange(&code, orders[i], &draw);
            add("under-full at 32 bits", code);
        }
        for (int i = 0; i < 3 && used >= 34; ++i) {
            // A complete code of one entry fewer, with 32-bit codes, and one more 32-bit code.
            std::vector<int> code = FullTreeDepths(used - 1, i == 0 ? Split::kDeepest : Split::kMixed, &draw);
            if (std::find(code.begin(), code.end(), 32) == code.end()) continue;
            code.push_back(32);
            Arrange(&code, orders[i], &draw);
            add("over-full at 32 bits", code);
        }
        for (int i = 0; i < 8; ++i) {
            const std::uint32_t longest = 1 + draw.Below(32);
            std::vector<int> lengths(used);
            for (int& l : lengths) l = static_cast<int>(1 + draw.Below(longest));
            add("random lengths", lengths);
        }
    }
    // Fewer used entries: two to five, of lengths 1 to 4.
    for (int i = 0; i < 15 && used >= 2; ++i) {
        std::vector<int> lengths(std::min<std::size_t>(used, 2 + draw.Below(4)));
        for (int& l : lengths) l = static_cast<int>(1 + draw.Below(4));
        add("two to five used entries", lengths);
    }
    add("no used entry", {});
}

// Tables of every entry of the book, written as ordered tables (the lengths rising from one
// entry to the next, as such a table gives them) where those fit in the book's own bits (a
// table with a length of 0, an over-full one made from a code with a 1-bit length, cannot
// be written so and is left out).
void DrawOrderedCases(const CodebookLayout& book, std::vector<LengthCase>* cases) {
    const std::size_t entries = book.entries;
    if (entries < 2 || entries > 512) return;  // (larger trees take long to grow)
    Draw draw(0x0DE20000u + static_cast<std::uint32_t>(book.index));
    const auto add = [&](const char* kind, std::vector<int> lengths) {
        std::sort(lengths.begin(), lengths.end());
        if (Fits(book, OrderedTable(lengths))) cases->push_back({kind, book.index, lengths, Form::kOrdered});
    };
    const Split splits[] = {Split::kAny, Split::kMixed, Split::kDeepest, Split::kMixed};
    for (const Split split : splits) add("ordered, complete", FullTreeDepths(entries, split, &draw));
    for (int i = 0; i < 3; ++i) {
        std::vector<int> under = FullTreeDepths(entries, splits[i], &draw);
        std::vector<int> over = under;
        // The longest code below 32 bits one bit longer; the shortest one bit shorter.
        std::size_t longest = 0;
        for (std::size_t e = 0; e < under.size(); ++e) {
            if (under[e] < 32 && (under[longest] == 32 || under[e] > under[longest])) longest = e;
        }
        ++under[longest];
        --*std::min_element(over.begin(), over.end());
        add("ordered, under-full", under);
        add("ordered, over-full", over);
    }
    if (entries >= 32) {
        std::vector<int> code = FullTreeDepths(entries + 1, Split::kDeepest, &draw);
        code.erase(std::find(code.begin(), code.end(), 32));
        add("ordered, under-full at 32 bits", code);
    }
    if (entries >= 34) {
        std::vector<int> code = FullTreeDepths(entries - 1, Split::kDeepest, &draw);
        code.push_back(32);
        add("ordered, over-full at 32 bits", code);
    }
    for (int i = 0; i < 2; ++i) {
        std::vector<int> lengths(entries);
        // (Around the length of a code of equal lengths.)
        for (int& l : lengths) l = BitsOf(static_cast<std::uint32_t>(entries)) - 1 + static_cast<int>(draw.Below(3));
        add("ordered, random lengths", lengths);
    }
}

// A single used entry of each length 1..32: the book's first, a middle or its last used
// entry by turns.
void DrawOneUsedEntryCases(const CodebookLayout& book, std::vector<LengthCase>* cases) {
    std::vector<std::size_t> used;
    for (std::size_t e = 0; e < book.lengths.size(); ++e) {
        if (book.lengths[e] > 0) used.push_back(e);
    }
    for (int length = 1; length <= 32; ++length) {
        std::vector<int> lengths(book.entries, 0);
        const std::size_t pick = length % 3 == 0 ? 0 : length % 3 == 1 ? used.size() / 2 : used.size() - 1;
        lengths[used[pick]] = length;
        cases->push_back({"one used entry", book.index, lengths});
    }
}

// What the library's decoder set-up takes, as this test finds it: no used entry; one used
// entry, of 1 bit only; or two and more whose lengths form a complete prefix code.
bool SetUpTakes(const std::vector<int>& lengths) {
    const int used = UsedOf(lengths);
    if (used == 0) return true;
    if (used == 1) return std::find(lengths.begin(), lengths.end(), 1) != lengths.end();
    return CompleteCode(lengths);
}

// The used entries' lengths in entry order, and how many of the book's entries are used.
std::string DescribeUsed(const std::vector<int>& lengths) {
    std::vector<int> used;
    for (const int l : lengths) {
        if (l > 0) used.push_back(l);
    }
    return Describe(used) + " (" + std::to_string(used.size()) + " of " + std::to_string(lengths.size()) +
           " entries used)";
}

// An encoder-made file, its headers and the setup header's codebooks.
struct LengthsSubject {
    Bytes file;
    Headers headers;
    std::vector<CodebookLayout> books;
};

std::optional<LengthsSubject> MakeLengthsSubject() {
    LengthsSubject subject{EncodeStereoOggVorbis(4410), {}, {}};
    const std::optional<Headers> headers = ReadHeaders(subject.file);
    if (!headers) return std::nullopt;
    subject.headers = *headers;
    subject.books = WalkCodebooks(subject.headers.setup);
    if (subject.books.empty()) return std::nullopt;
    return subject;
}

// The library's answer and the platform's open for the file whose `book` has `lengths`.
struct Answers {
    Library library;
    bool opens;
};

Answers Ask(const LengthsSubject& subject, const CodebookLayout& book, const std::vector<int>& lengths,
            Form form = Form::kAsTheBook) {
    const std::optional<Bytes> setup = WithLengths(subject.headers.setup, book, lengths, form);
    if (!setup) {
        ADD_FAILURE() << "book " << book.index << " cannot hold " << DescribeUsed(lengths);
        return {Library::kHeaderRefused, false};
    }
    const Library library = LibrarySetsUp(subject.headers, *setup);
    if (library == Library::kHeaderRefused) return {library, false};
    return {library, PlatformOpens(FileWithSetup(subject.file, subject.headers, *setup))};
}

struct KindCounts {
    int compared = 0;
    int accepted = 0;
    int refused = 0;
    int header_refused = 0;
    int not_complete_or_one = 0;  // the library's answer is not CompleteOrAtMostOne's

    void Add(const KindCounts& other) {
        compared += other.compared;
        accepted += other.accepted;
        refused += other.refused;
        header_refused += other.header_refused;
        not_complete_or_one += other.not_complete_or_one;
    }
};

// Thousands of tables drawn for every codebook of the file: complete codes, codes one
// length short of complete or one over, the same at 32 bits, random lengths, few used
// entries, one and none.
TEST(CodebookLengths, TheOpenGivesAReaderExactlyWhenTheLibrarysDecoderSetsUp) {
    const std::optional<LengthsSubject> subject = MakeLengthsSubject();
    ASSERT_TRUE(subject.has_value());
    ASSERT_EQ(LibrarySetsUp(subject->headers, subject->headers.setup), Library::kSetsUp);
    ASSERT_TRUE(PlatformOpens(subject->file));

    std::vector<LengthCase> cases;
    for (const CodebookLayout& book : subject->books) {
        if (book.ordered) continue;
        DrawCases(book, &cases);
        DrawOrderedCases(book, &cases);
        // A quarter of the books, small and large.
        if (book.index % 4 == 0 && book.Used() > 0) DrawOneUsedEntryCases(book, &cases);
    }
    std::vector<std::string> kinds;  // in the order they first come
    std::map<std::string, KindCounts> counts;
    int open_unlike_library = 0;
    int library_unlike_found_rule = 0;
    for (const LengthCase& c : cases) {
        if (counts.find(c.kind) == counts.end()) kinds.push_back(c.kind);
        KindCounts& count = counts[c.kind];
        const CodebookLayout& book = subject->books[static_cast<std::size_t>(c.book)];
        const Answers answers = Ask(*subject, book, c.lengths, c.form);
        if (answers.library == Library::kHeaderRefused) {
            ++count.header_refused;
            continue;
        }
        const bool sets_up = answers.library == Library::kSetsUp;
        ++count.compared;
        ++(sets_up ? count.accepted : count.refused);
        if (sets_up != CompleteOrAtMostOne(c.lengths)) ++count.not_complete_or_one;
        if (answers.opens != sets_up && ++open_unlike_library <= 10) {
            ADD_FAILURE() << c.kind << ", book " << c.book << ": the library's decoder set-up "
                          << (sets_up ? "takes" : "refuses") << " the lengths but the open "
                          << (answers.opens ? "gives a reader" : "refuses them") << ": " << DescribeUsed(c.lengths);
        }
        if (sets_up != SetUpTakes(c.lengths) && ++library_unlike_found_rule <= 10) {
            ADD_FAILURE() << c.kind << ", book " << c.book << ": the library's decoder set-up "
                          << (sets_up ? "takes" : "refuses") << " " << DescribeUsed(c.lengths);
        }
    }
    EXPECT_EQ(open_unlike_library, 0) << "tables the open and the library's set-up answer differently";
    EXPECT_EQ(library_unlike_found_rule, 0) << "tables the library's set-up answers unlike SetUpTakes";

    KindCounts total;
    std::printf("Code length tables tried on %zu codebooks: compared (set up + refused), header refused, and the "
                "library's answers unlike \"a complete code or at most one used entry\":\n",
                subject->books.size());
    for (const std::string& kind : kinds) {
        const KindCounts& k = counts[kind];
        std::printf("  %-32s %5d (%4d + %4d) %3d %4d\n", kind.c_str(), k.compared, k.accepted, k.refused,
                    k.header_refused, k.not_complete_or_one);
        total.Add(k);
    }
    std::printf("  %-32s %5d (%4d + %4d) %3d %4d\n", "all", total.compared, total.accepted, total.refused,
                total.header_refused, total.not_complete_or_one);
    // Both answers come many times, from every kind that can give them.
    EXPECT_GE(total.compared, 2000);
    EXPECT_GE(total.accepted, 500);
    EXPECT_GE(total.refused, 1000);
}

// Tables kept by name, among them those where the library's set-up differs from "a complete
// prefix code, or at most one used entry": it takes one used entry only when its code is 1
// bit long. Each is given to the first of the book's used entries, in the book with the
// fewest used entries that has enough (rewritten as a sparse book when it has more).
struct NamedTable {
    const char* name;
    std::vector<int> lengths;  // of the used entries, in entry order
    bool sets_up;
};

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<int> OneBitLongerEach(int first, int last) {
    std::vector<int> lengths;
    for (int l = first; first <= last ? l <= last : l >= last; l += first <= last ? 1 : -1) lengths.push_back(l);
    return lengths;
}

std::vector<NamedTable> NamedTables() {
    const std::vector<int> up_to_31 = OneBitLongerEach(1, 31);
    const std::vector<int> down_from_31 = OneBitLongerEach(31, 1);
    return {
        {"no used entry", {}, true},
        {"one used entry of 1 bit", {1}, true},
        {"one used entry of 2 bits", {2}, false},
        {"one used entry of 3 bits", {3}, false},
        {"one used entry of 31 bits", {31}, false},
        {"one used entry of 32 bits", {32}, false},
        {"two of 1 bit", {1, 1}, true},
        {"1 and 2 bits, under-full", {1, 2}, false},
        {"two of 2 bits, under-full", {2, 2}, false},
        {"three of 1 bit, over-full", {1, 1, 1}, false},
        {"1, 2, 2 bits", {1, 2, 2}, true},
        {"2, 2, 1 bits: long codes first", {2, 2, 1}, true},
        {"2, 1, 2 bits", {2, 1, 2}, true},
        {"four of 2 bits and 1 bit, over-full at the end", {2, 2, 2, 2, 1}, false},
        {"1, 2, 3, 3, 3 bits, over-full at the end", {1, 2, 3, 3, 3}, false},
        {"3, 3, 3, 2, 1 bits, over-full", {3, 3, 3, 2, 1}, false},
        {"1 to 31 bits and two of 32", Join(up_to_31, {32, 32}), true},
        {"two of 32 bits, then 31 down to 1", Join({32, 32}, down_from_31), true},
        {"32, 1 to 31, 32 bits", Join(Join({32}, up_to_31), {32}), true},
        {"1 to 31 bits and one of 32, under-full at 32", Join(up_to_31, {32}), false},
        {"one of 32 bits, then 31 down to 1, under-full at 32", Join({32}, down_from_31), false},
        {"1 to 31 bits and three of 32, over-full at 32", Join(up_to_31, {32, 32, 32}), false},
        {"three of 32 bits, then 31 down to 1, over-full at 32", Join({32, 32, 32}, down_from_31), false},
        {"1 to 30 bits, three of 31 and one of 32, over-full", Join(OneBitLongerEach(1, 30), {31, 31, 31, 32}),
         false},
    };
}

TEST(CodebookLengths, NamedTablesAreAnsweredAsTheLibrarysDecoderSetUpAnswersThem) {
    const std::optional<LengthsSubject> subject = MakeLengthsSubject();
    ASSERT_TRUE(subject.has_value());
    for (const NamedTable& table : NamedTables()) {
        const CodebookLayout* book = nullptr;
        for (const CodebookLayout& b : subject->books) {
            if (!b.ordered && static_cast<std::size_t>(b.Used()) >= table.lengths.size() &&
                (book == nullptr || b.Used() < book->Used())) {
                book = &b;
            }
        }
        ASSERT_NE(book, nullptr) << table.name;
        const Answers answers = Ask(*subject, *book, OnUsedEntries(*book, table.lengths));
        EXPECT_EQ(answers.library, table.sets_up ? Library::kSetsUp : Library::kSetUpRefused)
            << table.name << ", book " << book->index;
        EXPECT_EQ(answers.opens, table.sets_up) << table.name << ", book " << book->index;
    }
}

}  // namespace
}  // namespace sound_test

namespace sound_test {
namespace {

// The check remembers the setup headers that passed, for the whole process: a file whose
// setup header is one that passed differs from it in no byte, and one of the same length
// that differs in one codebook's code lengths or dimension is walked and refused, before
// and after the one that passed is opened again; ten setup headers that passed (more than
// are remembered) leave each file answered as before.
TEST(CodebookLengths, ASetupHeaderThatPassedLetsNoOtherOfItsLengthPass) {
    const Bytes good = EncodeStereoOggVorbis(4410);
    Bytes no_prefix_code = good;
    ASSERT_TRUE(SetFirstCodebookLengthsToOne(no_prefix_code));
    Bytes dimension_0 = good;
    SetFirstCodebookDimension(dimension_0, 0);
    ASSERT_EQ(no_prefix_code.size(), good.size());
    ASSERT_EQ(dimension_0.size(), good.size());
    std::vector<Bytes> others;
    for (int i = 0; i < 10; ++i) others.push_back(EncodeStereoOggVorbis(4410, 8000 + 4000 * i));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(PlatformOpens(good));
        EXPECT_FALSE(PlatformOpens(no_prefix_code));
        EXPECT_FALSE(PlatformOpens(dimension_0));
        EXPECT_TRUE(PlatformOpens(good));
        for (const Bytes& other : others) EXPECT_TRUE(PlatformOpens(other));
    }
}

}  // namespace
}  // namespace sound_test
