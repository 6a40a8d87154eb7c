// A codebook's fields as vorbis_staticbook_unpack reads them: the sync pattern, dimensions
// and entries, the code lengths (one by one, sparse or not, or in runs of ordered lengths),
// and the lookup table. The heap its set-up takes for the book follows vorbis_book_init_decode.
#include "platform/audio/vorbis_check/vorbis_codebook_reading.h"

#include <algorithm>

#include "platform/audio/vorbis_check/heap_block.h"

namespace audio {
namespace {

constexpr long kCodebookSync = 0x564342;

// The sizes of the library's codebook records (of its 64-bit builds): the book as read
// (static_codebook) and the decoder's (codebook).
constexpr std::uint64_t kStaticBookBytes = 72, kDecodeBookBytes = 96;

// Whether value^dimensions <= entries.
bool PowerFits(std::uint64_t value, long dimensions, long entries) {
    if (value <= 1) return value == 0 || entries >= 1;
    std::uint64_t power = 1;
    for (long i = 0; i < dimensions; ++i) {
        power *= value;  // below 2^24 times 2^24 + 1: no wrap
        if (power > static_cast<std::uint64_t>(entries)) return false;
    }
    return true;
}

// The values of a lookup type 1 table: the greatest value whose `dimensions`th power is
// at most `entries` (dimensions at least 1, entries below 2^24), found by halving: the
// value is below 2^ceil(24 / dimensions).
std::uint64_t Lookup1Values(long entries, long dimensions) {
    if (dimensions == 1) return static_cast<std::uint64_t>(entries);
    std::uint64_t fits = 0;
    std::uint64_t too_big = std::uint64_t{1} << ((24 + std::min(dimensions, 24L) - 1) / std::min(dimensions, 24L));
    while (too_big - fits > 1) {
        const std::uint64_t middle = fits + (too_big - fits) / 2;
        (PowerFits(middle, dimensions, entries) ? fits : too_big) = middle;
    }
    return fits;
}

// The code lengths of one codebook's used entries. The decoder builds each codebook's
// table of codewords from them, and cannot where they make no complete prefix code: where
// the codewords of those lengths would not fit in the code tree (the sum of 2^-length over
// the entries above 1), or would leave a part of it with no entry (below 1). A codebook of
// one used entry is taken only where its length is 1 bit, and one of none has no table.
class CodeLengths {
public:
    // `count` entries of `length` bits (1 to 32).
    void Add(int length, std::uint64_t count) {
        leaves_ += count << (32 - length);
        used_ += count;
    }
    // Entries that take `leaves` leaves in all (see below), `count` of them.
    void AddLeaves(std::uint64_t leaves, std::uint64_t count) {
        leaves_ += leaves;
        used_ += count;
    }
    bool MakeACompletePrefixCode() const {
        if (used_ == 1) return leaves_ == std::uint64_t{1} << 31;  // one entry of 1 bit
        return used_ == 0 || leaves_ == std::uint64_t{1} << 32;
    }
    std::uint64_t Used() const { return used_; }

private:
    // Each entry takes 2^(32 - length) of the 2^32 leaves at depth 32; the sum stays below
    // 2^56 (fewer than 2^24 entries of at most 2^32 leaves each).
    std::uint64_t leaves_ = 0;
    std::uint64_t used_ = 0;
};

// The leaves each length takes (2^(32 - length), from the length less one read).
constexpr std::uint64_t kLeavesOfOneBit = std::uint64_t{1} << 31;

// Where the reading of a table of lengths stands: the bit and the entry it has reached, the
// used entries so far, and the leaves their lengths take, summed in four so that one entry's
// sum does not wait on the last one's.
struct LengthTableRead {
    std::uint64_t at = 0;
    long entry = 0;
    std::uint64_t used = 0;
    std::uint64_t leaves[4] = {};
};

// A sparse table's runs of unused entries (a 0 bit each), each followed by a used one (a 1
// bit, then its length), taken from each load of 57 bits while 8 bytes can be loaded. A 1 bit
// put after the 57 stops a run at the end of what was loaded, and stays the highest bit as
// the window is taken from: what is left of it is below that bit.
void ReadSparseLengths(const PacketBits& bits, long entries, LengthTableRead* read) {
    constexpr std::uint64_t kStop = std::uint64_t{1} << 57;
    const std::uint64_t last_load = bits.LastLoad();
    long entry = read->entry;
    std::uint64_t at = read->at;
    while (entry < entries && at <= last_load) {
        std::uint64_t window = ((bits.Load(at) >> (at & 7)) & (kStop - 1)) | kStop;
        while (true) {
            const long unused = __builtin_ctzll(window);
            if (unused >= entries - entry) {
                // The book's last entries are unused: its run ends in this window.
                window >>= entries - entry;
                entry = entries;
                break;
            }
            window >>= unused;
            entry += unused;
            if (window < 64) break;  // the next used entry's 6 bits are not all loaded
            read->leaves[entry & 3] += kLeavesOfOneBit >> ((window >> 1) & 31);
            ++read->used;
            window >>= 6;
            ++entry;
        }
        at += 57 - static_cast<std::uint64_t>(63 - __builtin_clzll(window));
    }
    read->entry = entry;
    read->at = at;
}

// A table of a length for every entry: eleven lengths from each load of 8 bytes (55 of its at
// least 57 bits), then one from each, while 8 bytes can be loaded.
void ReadDenseLengths(const PacketBits& bits, long entries, LengthTableRead* read) {
    const std::uint64_t last_load = bits.LastLoad();
    long entry = read->entry;
    std::uint64_t at = read->at;
    for (; entries - entry >= 11 && at <= last_load; entry += 11) {
        std::uint64_t window = bits.Load(at) >> (at & 7);
        for (int i = 0; i < 11; ++i, window >>= 5) read->leaves[i & 3] += kLeavesOfOneBit >> (window & 31);
        at += 55;
        read->used += 11;
    }
    for (; entry < entries && at <= last_load; ++entry) {
        read->leaves[0] += kLeavesOfOneBit >> ((bits.Load(at) >> (at & 7)) & 31);
        ++read->used;
        at += 5;
    }
    read->entry = entry;
    read->at = at;
}

// The code lengths of `entries` entries (a 5-bit length less one for each, or for each whose
// 1-bit flag before it is set) into `lengths`; false when they run past the end.
bool ReadLengthTable(PacketBits& bits, long entries, bool sparse, CodeLengths* lengths) {
    LengthTableRead read;
    read.at = bits.Position();
    if (sparse) {
        ReadSparseLengths(bits, entries, &read);
    } else {
        ReadDenseLengths(bits, entries, &read);
    }
    bits.MoveTo(read.at);
    // Near the end: one field at a time, with the end in view.
    for (; read.entry < entries; ++read.entry) {
        const long flag = sparse ? bits.Read(1) : 1;
        const long length = flag == 1 ? bits.Read(5) : 0;
        if (flag < 0 || length < 0) return false;
        if (flag == 1) {
            read.leaves[0] += kLeavesOfOneBit >> length;
            ++read.used;
        }
    }
    lengths->AddLeaves(read.leaves[0] + read.leaves[1] + read.leaves[2] + read.leaves[3], read.used);
    return true;
}

// Runs of entries, each one bit longer than the last, from a 5-bit first length; false where
// the library refuses them.
bool ReadOrderedLengths(PacketBits& bits, long entries, CodeLengths* lengths) {
    long length = bits.Read(5) + 1;
    for (long entry = 0; entry < entries; ++length) {
        if (length < 1 || length > 32) return false;
        const long run = bits.Read(BitsOf(entries - entry));
        if (run < 0 || run > entries - entry) return false;
        lengths->Add(static_cast<int>(length), static_cast<std::uint64_t>(run));
        entry += run;
    }
    return true;
}

// The code lengths (the ordered flag first) into `lengths`; false where the library refuses
// them.
bool ReadCodeLengths(PacketBits& bits, long entries, CodeLengths* lengths) {
    const long ordered = bits.Read(1);
    if (ordered == 1) return ReadOrderedLengths(bits, entries, lengths);
    if (ordered != 0) return false;
    // A 5-bit length for each entry, or for each entry whose 1-bit flag is set.
    const long sparse = bits.Read(1);
    if (sparse < 0 || static_cast<std::uint64_t>(entries) * (sparse != 0 ? 1 : 5) > bits.Left()) return false;
    return ReadLengthTable(bits, entries, sparse != 0, lengths);
}

// A lookup table of type 1 or 2 past its type: its minimum, delta, bits a value and sequence
// flag, and its values (`stored` of them); false where the packet ends first.
bool SkipLookupTable(PacketBits& bits, long lookup, long entries, long dimensions, std::uint64_t* stored) {
    bits.Skip(32 + 32);  // minimum and delta
    const long value_bits = bits.Read(4) + 1;
    bits.Skip(1);  // sequence flag
    if (bits.Overrun()) return false;
    *stored = lookup == 1 ? Lookup1Values(entries, dimensions) : static_cast<std::uint64_t>(entries) * dimensions;
    // (values below 2^40, value_bits at most 16: no wrap)
    return bits.Skip(*stored * static_cast<std::uint64_t>(value_bits));
}

// The heap the library keeps for a book of `book`'s shape with `stored` lookup values and
// `used` used entries: as read, the book (B(72)), its lengths (a byte an entry) and its
// lookup values (8 bytes each), freed by the set-up once its decode tables are built; and
// those tables, for a book of used entries: their codewords and index (4 bytes an entry
// each), lengths (a byte), first table (4 bytes for each of 2^n, n the used entries' bits
// less 4 held to 5..8, or 1 for a book of one entry) and, for a book with a lookup table,
// its values (4 bytes for each dimension of each entry).
std::uint64_t CodebookHeap(const BookShape& book, std::uint64_t stored, std::uint64_t used) {
    const auto entries = static_cast<std::uint64_t>(book.entries);
    const auto dims = static_cast<std::uint64_t>(book.dimensions);
    std::uint64_t heap = HeapBlock(kStaticBookBytes) + HeapBlock(entries) + (book.lookup ? HeapBlock(8 * stored) : 0);
    if (used > 0) {
        const int first_table_bits = used == 1 ? 1 : std::clamp(BitsOf(static_cast<long>(used)) - 4, 5, 8);
        heap += 2 * HeapBlock(4 * used) + HeapBlock(used) + HeapBlock(4 * (std::uint64_t{1} << first_table_bits)) +
                (book.lookup ? HeapBlock(4 * used * dims) : 0);
    }
    return heap;
}

}  // namespace

SetupReading ReadCodebook(PacketBits& bits, const CodebookBounds& bounds, CodebookTally* tally, BookShape* book,
                          VorbisLinkMemory* memory) {
    constexpr SetupReading kUnreadable = SetupReading::kUnreadable, kRefused = SetupReading::kRefused;
    if (bits.Read(24) != kCodebookSync) return kUnreadable;
    const long dimensions = bits.Read(16);
    const long entries = bits.Read(24);
    if (entries < 0 || BitsOf(dimensions) + BitsOf(entries) > 24) return kUnreadable;
    if (dimensions <= 0) return kRefused;
    // (Before the lengths are read: a book of millions of entries is refused at once.)
    tally->entries += static_cast<std::uint64_t>(entries);
    if (static_cast<std::uint64_t>(entries) > bounds.book_entries || tally->entries > bounds.entries) return kRefused;
    CodeLengths lengths;
    if (!ReadCodeLengths(bits, entries, &lengths) || bits.Overrun()) return kUnreadable;
    if (!lengths.MakeACompletePrefixCode()) return kRefused;
    const long lookup = bits.Read(4);
    std::uint64_t stored = 0;  // the values the lookup table stores
    if (lookup == 1 || lookup == 2) {
        // (below 2^16 times 2^16: no wrap)
        tally->values += static_cast<std::uint64_t>(entries) * static_cast<std::uint64_t>(dimensions);
        if (tally->values > bounds.values) return kRefused;
        if (!SkipLookupTable(bits, lookup, entries, dimensions, &stored)) return kUnreadable;
    } else if (lookup != 0) {
        return kUnreadable;
    }
    if (bits.Overrun()) return kUnreadable;
    *book = {dimensions, entries, lookup != 0};
    memory->kept += CodebookHeap(*book, stored, lengths.Used());
    tally->most_used = std::max(tally->most_used, lengths.Used());
    return SetupReading::kRead;
}

SetupReading ReadCodebooks(PacketBits& bits, const CodebookBounds& bounds, std::vector<BookShape>* books,
                           VorbisLinkMemory* memory) {
    const long count = bits.Read(8) + 1;
    if (bits.Overrun()) return SetupReading::kUnreadable;
    // The decoder's books, allocated at the set-up and kept.
    memory->kept += HeapBlock(kDecodeBookBytes * static_cast<std::uint64_t>(count));
    CodebookTally tally;
    for (long i = 0; i < count; ++i) {
        BookShape book;
        const SetupReading read = ReadCodebook(bits, bounds, &tally, &book, memory);
        if (read != SetupReading::kRead) return read;
        books->push_back(book);
    }
    // While it builds a book's decode tables, the set-up holds for a moment the codewords (4
    // bytes a used entry) and the sort's buffer (8 bytes one) on the heap, and the sort's
    // pointers and index (12 bytes one) on the stack; the largest book takes the most.
    const std::uint64_t most_used = tally.most_used;
    memory->decoding += most_used > 0 ? HeapBlock(4 * most_used) + HeapBlock(8 * most_used) : 0;
    memory->stack = std::max(memory->stack, 12 * most_used);
    return SetupReading::kRead;
}

}  // namespace audio
