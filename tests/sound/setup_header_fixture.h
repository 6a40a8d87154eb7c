// The setup header's codebooks and residues for the sound tests, read and written bit by bit
// (least significant bit of each byte first, as Vorbis packs them): the codebooks walked,
// length tables and whole codebooks written, codebooks added after a setup header's own,
// residues found and added after its own, a one-link file's header packets read and put back
// in new pages (as the encoder pages them, or in pages of a given size), a chain of copies
// of a one-link file, and what the check counts for a setup header. Relies on libogg.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/audio/vorbis_check/vorbis_header_memory.h"
#include "platform/vorbis_file.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/support/heap_in_use.h"

namespace sound_test {

// A packet's bits, least significant bit of each byte first, as Vorbis packs them.
class PacketBits {
public:
    explicit PacketBits(const Bytes& bytes) {
        bits_.reserve(bytes.size() * 8);
        for (const unsigned char byte : bytes) {
            for (int i = 0; i < 8; ++i) bits_.push_back(static_cast<unsigned char>((byte >> i) & 1));
        }
    }
    std::size_t size() const { return bits_.size(); }
    // `count` bits (up to 32) from `at`; false when they run past the end.
    bool Read(std::size_t at, int count, std::uint32_t* value) const {
        if (at + static_cast<std::size_t>(count) > bits_.size()) return false;
        std::uint32_t v = 0;
        for (int i = 0; i < count; ++i) v |= static_cast<std::uint32_t>(bits_[at + static_cast<std::size_t>(i)]) << i;
        *value = v;
        return true;
    }
    const std::vector<unsigned char>& bits() const { return bits_; }

private:
    std::vector<unsigned char> bits_;
};

inline void AppendBits(std::vector<unsigned char>* bits, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bits->push_back(static_cast<unsigned char>((value >> i) & 1));
}

inline Bytes PackBits(const std::vector<unsigned char>& bits) {
    Bytes bytes((bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i) {
        bytes[i / 8] = static_cast<unsigned char>(bytes[i / 8] | (bits[i] << (i % 8)));
    }
    return bytes;
}

// Where a codebook of the setup header keeps its code lengths: the table runs from its
// ordered flag (`lengths_begin`) to its lookup type (`lengths_end`); the book ends at `end`.
struct CodebookLayout {
    int index = 0;
    std::uint32_t dimensions = 0;
    std::uint32_t entries = 0;
    bool ordered = false;
    bool sparse = false;
    std::uint32_t lookup = 0;  // the lookup table's type
    std::size_t lengths_begin = 0;
    std::size_t lengths_end = 0;
    std::size_t end = 0;       // the first bit after the book (after its lookup table)
    std::vector<int> lengths;  // one for each entry; 0 for an unused entry of a sparse book

    int Used() const {
        return static_cast<int>(std::count_if(lengths.begin(), lengths.end(), [](int l) { return l > 0; }));
    }
};

inline int BitsOf(std::uint32_t value) {
    int bits = 0;
    for (; value > 0; value >>= 1) ++bits;
    return bits;
}

// The values of a lookup type 1 table: the greatest v with v^dimensions <= entries.
inline std::uint64_t Lookup1Values(std::uint32_t entries, std::uint32_t dimensions) {
    std::uint64_t values = 0;
    while (true) {
        std::uint64_t power = 1;
        const std::uint64_t next = values + 1;
        for (std::uint32_t i = 0; i < dimensions && power <= entries; ++i) power *= next;
        if (power > entries) return values;
        values = next;
    }
}

// The setup header's codebooks, walked; empty when one does not parse.
inline std::vector<CodebookLayout> WalkCodebooks(const Bytes& setup) {
    const PacketBits bits(setup);
    std::vector<CodebookLayout> books;
    std::size_t at = 7 * 8;  // the type byte and "vorbis"
    std::uint32_t count = 0;
    if (!bits.Read(at, 8, &count)) return {};
    at += 8;
    for (std::uint32_t b = 0; b <= count; ++b) {
        CodebookLayout book;
        book.index = static_cast<int>(b);
        std::uint32_t sync = 0, ordered = 0;
        if (!bits.Read(at, 24, &sync) || sync != 0x564342) return {};
        if (!bits.Read(at + 24, 16, &book.dimensions) || !bits.Read(at + 40, 24, &book.entries)) return {};
        book.lengths_begin = at + 64;
        if (!bits.Read(at + 64, 1, &ordered)) return {};
        at += 65;
        book.ordered = ordered != 0;
        if (!book.ordered) {
            std::uint32_t sparse = 0;
            if (!bits.Read(at++, 1, &sparse)) return {};
            book.sparse = sparse != 0;
            for (std::uint32_t e = 0; e < book.entries; ++e) {
                std::uint32_t used = 1, length = 0;
                if (book.sparse && !bits.Read(at++, 1, &used)) return {};
                if (used != 0) {
                    if (!bits.Read(at, 5, &length)) return {};
                    at += 5;
                    book.lengths.push_back(static_cast<int>(length) + 1);
                } else {
                    book.lengths.push_back(0);
                }
            }
        } else {
            std::uint32_t first = 0;
            if (!bits.Read(at, 5, &first)) return {};
            at += 5;
            int length = static_cast<int>(first) + 1;
            for (std::uint32_t e = 0; e < book.entries; ++length) {
                std::uint32_t run = 0;
                const int run_bits = BitsOf(book.entries - e);
                if (length > 32 || !bits.Read(at, run_bits, &run) || run > book.entries - e) return {};
                at += static_cast<std::size_t>(run_bits);
                book.lengths.insert(book.lengths.end(), run, length);
                e += run;
            }
        }
        book.lengths_end = at;
        if (!bits.Read(at, 4, &book.lookup)) return {};
        at += 4;
        const std::uint32_t lookup = book.lookup;
        if (lookup == 1 || lookup == 2) {
            std::uint32_t value_bits = 0;
            if (!bits.Read(at + 64, 4, &value_bits)) return {};
            at += 64 + 4 + 1;
            const std::uint64_t values = lookup == 1 ? Lookup1Values(book.entries, book.dimensions)
                                                     : static_cast<std::uint64_t>(book.entries) * book.dimensions;
            at += static_cast<std::size_t>(values * (value_bits + 1));
            if (at > bits.size()) return {};
        } else if (lookup != 0) {
            return {};
        }
        book.end = at;
        books.push_back(std::move(book));
    }
    return books;
}

// An unordered table: the ordered flag (0), the sparse flag, and for each entry its used
// flag (sparse tables only) and, when used, its length less one in 5 bits.
inline std::vector<unsigned char> UnorderedTable(const std::vector<int>& lengths, bool sparse) {
    std::vector<unsigned char> table;
    AppendBits(&table, 0, 1);
    AppendBits(&table, sparse ? 1 : 0, 1);
    for (const int l : lengths) {
        if (sparse) AppendBits(&table, l > 0 ? 1 : 0, 1);
        if (l > 0) AppendBits(&table, static_cast<std::uint32_t>(l - 1), 5);
    }
    return table;
}

// An ordered table: the ordered flag (1), the first length less one in 5 bits, then for
// each length from the first on the number of entries of that length (`runs`, one bit
// longer each), in as many bits as the number of entries left takes.
inline std::vector<unsigned char> OrderedRuns(int first_length, const std::vector<std::uint32_t>& runs) {
    std::uint32_t left = 0;
    for (const std::uint32_t run : runs) left += run;
    std::vector<unsigned char> table;
    AppendBits(&table, 1, 1);
    AppendBits(&table, static_cast<std::uint32_t>(first_length - 1), 5);
    for (const std::uint32_t run : runs) {
        AppendBits(&table, run, BitsOf(left));
        left -= run;
    }
    return table;
}

// The ordered table of lengths that do not fall from one entry to the next. Empty when the
// lengths fall somewhere or one is not 1..32.
inline std::vector<unsigned char> OrderedTable(const std::vector<int>& lengths) {
    if (lengths.empty() || !std::is_sorted(lengths.begin(), lengths.end()) || lengths.front() < 1 ||
        lengths.back() > 32) {
        return {};
    }
    std::vector<std::uint32_t> runs;
    for (std::size_t entry = 0, length = static_cast<std::size_t>(lengths.front()); entry < lengths.size(); ++length) {
        runs.push_back(static_cast<std::uint32_t>(
            std::count(lengths.begin() + static_cast<long>(entry), lengths.end(), static_cast<int>(length))));
        entry += runs.back();
    }
    return OrderedRuns(lengths.front(), runs);
}

// The ordered table of a complete prefix code of `entries` entries (1 to 2^24 - 1), a few
// bytes whatever their number: one entry of 1 bit; or, with L the bits of entries - 1,
// 2^L - entries entries of L - 1 bits and the rest of L bits.
inline std::vector<unsigned char> CompleteOrderedTable(std::uint32_t entries) {
    if (entries == 1) return OrderedRuns(1, {1});
    const int longest = BitsOf(entries - 1);
    const std::uint32_t shorter = (std::uint32_t{1} << longest) - entries;
    if (shorter == 0) return OrderedRuns(longest, {entries});
    return OrderedRuns(longest - 1, {shorter, entries - shorter});
}

// A codebook of `dimensions` and `entries` with the length table `lengths` and no lookup
// table (`lookup` 0), or one of type 1 or 2 whose values are 1 bit each, all 0 (minimum and
// delta 0 too).
inline std::vector<unsigned char> CodebookBits(std::uint32_t dimensions, std::uint32_t entries,
                                               const std::vector<unsigned char>& lengths, int lookup) {
    std::vector<unsigned char> book;
    AppendBits(&book, 0x564342, 24);
    AppendBits(&book, dimensions, 16);
    AppendBits(&book, entries, 24);
    book.insert(book.end(), lengths.begin(), lengths.end());
    AppendBits(&book, static_cast<std::uint32_t>(lookup), 4);
    if (lookup == 1 || lookup == 2) {
        AppendBits(&book, 0, 32);  // minimum
        AppendBits(&book, 0, 32);  // delta
        AppendBits(&book, 0, 4);   // 1 bit a value
        AppendBits(&book, 0, 1);   // no sequence
        const std::uint64_t values = lookup == 1 ? Lookup1Values(entries, dimensions)
                                                 : static_cast<std::uint64_t>(entries) * dimensions;
        book.resize(book.size() + values, 0);
    }
    return book;
}

// The setup header with `books` (each a codebook's bits) after its last codebook, the
// codebook count raised by their number and the rest of the header moved down (padded to
// a whole byte with 0 bits); nullopt when its codebooks do not parse or there would be
// more than 256.
inline std::optional<Bytes> WithCodebooksAdded(const Bytes& setup,
                                               const std::vector<std::vector<unsigned char>>& books) {
    const std::vector<CodebookLayout> own = WalkCodebooks(setup);
    if (own.empty() || own.size() + books.size() > 256) return std::nullopt;
    const PacketBits bits(setup);
    std::vector<unsigned char> out(bits.bits().begin(), bits.bits().begin() + static_cast<long>(own.back().end));
    for (int i = 0; i < 8; ++i) out[7 * 8 + static_cast<std::size_t>(i)] = 0;
    for (const std::vector<unsigned char>& book : books) out.insert(out.end(), book.begin(), book.end());
    out.insert(out.end(), bits.bits().begin() + static_cast<long>(own.back().end), bits.bits().end());
    std::vector<unsigned char> count;
    AppendBits(&count, static_cast<std::uint32_t>(own.size() + books.size() - 1), 8);
    std::copy(count.begin(), count.end(), out.begin() + 7 * 8);
    return PackBits(out);
}

// Where a setup header's residues are: the bit their 6-bit count (less one) starts at, and
// the first bit after the last one; nullopt when the header does not parse up to there.
// (The time-domain placeholders and floors before them are walked as the decoder reads them.)
struct ResidueSection {
    std::size_t count_at = 0;
    std::size_t end = 0;
    std::uint32_t count = 0;
};

// Fields of a packet's bits read one after another from `at`; `fits` turns false once one runs
// past the end (it reads 0 then).
struct BitCursor {
    const PacketBits& bits;
    std::size_t at;
    bool fits = true;
    std::uint32_t operator()(int count) {
        std::uint32_t value = 0;
        fits = fits && bits.Read(at, count, &value);
        at += static_cast<std::size_t>(count);
        return value;
    }
};

inline std::optional<ResidueSection> FindResidues(const Bytes& setup) {
    const std::vector<CodebookLayout> books = WalkCodebooks(setup);
    if (books.empty()) return std::nullopt;
    const PacketBits bits(setup);
    BitCursor take{bits, books.back().end};
    const std::uint32_t times = take(6) + 1;
    for (std::uint32_t i = 0; i < times; ++i) take(16);
    const std::uint32_t floors = take(6) + 1;
    for (std::uint32_t i = 0; i < floors && take.fits; ++i) {
        if (take(16) == 0) {
            for (const int field : {8, 16, 16, 6, 8}) take(field);
            const std::uint32_t book_count = take(4) + 1;
            for (std::uint32_t j = 0; j < book_count; ++j) take(8);
            continue;
        }
        const std::uint32_t partitions = take(5);
        std::vector<std::uint32_t> classes;
        for (std::uint32_t j = 0; j < partitions; ++j) classes.push_back(take(4));
        const std::uint32_t class_count = classes.empty() ? 0 : *std::max_element(classes.begin(), classes.end()) + 1;
        std::vector<std::uint32_t> dimensions;
        for (std::uint32_t j = 0; j < class_count; ++j) {
            dimensions.push_back(take(3) + 1);
            const std::uint32_t subclasses = take(2);
            if (subclasses != 0) take(8);
            for (std::uint32_t k = 0; k < (1u << subclasses); ++k) take(8);
        }
        take(2);
        const std::uint32_t range_bits = take(4);
        for (const std::uint32_t c : classes) {
            for (std::uint32_t d = 0; d < dimensions[c]; ++d) take(static_cast<int>(range_bits));
        }
    }
    ResidueSection section;
    section.count_at = take.at;
    section.count = take(6) + 1;
    for (std::uint32_t i = 0; i < section.count && take.fits; ++i) {
        for (const int field : {16, 24, 24, 24}) take(field);
        const std::uint32_t partitions = take(6) + 1;
        take(8);
        int second_stage_books = 0;
        for (std::uint32_t j = 0; j < partitions; ++j) {
            std::uint32_t cascade = take(3);
            if (take(1) != 0) cascade |= take(5) << 3;
            second_stage_books += __builtin_popcount(cascade);
        }
        for (int j = 0; j < second_stage_books; ++j) take(8);
    }
    section.end = take.at;
    if (!take.fits) return std::nullopt;
    return section;
}

// A residue of `type` (0 to 2) over samples 0 to `end` in groups of `grouping`, of
// `partitions` whose classes come from `group_book`, with no second-stage books.
inline std::vector<unsigned char> ResidueBits(std::uint32_t type, std::uint32_t end, std::uint32_t grouping,
                                              std::uint32_t partitions, std::uint32_t group_book) {
    std::vector<unsigned char> residue;
    AppendBits(&residue, type, 16);
    AppendBits(&residue, 0, 24);
    AppendBits(&residue, end, 24);
    AppendBits(&residue, grouping - 1, 24);
    AppendBits(&residue, partitions - 1, 6);
    AppendBits(&residue, group_book, 8);
    for (std::uint32_t j = 0; j < partitions; ++j) AppendBits(&residue, 0, 4);  // cascade 0, no high bits
    return residue;
}

// The setup header with `residues` (each a residue's bits, type first) after its last
// residue, their count raised (to 64 at most) and the rest of the header moved down; nullopt
// when it does not parse or there would be more than 64.
inline std::optional<Bytes> WithResiduesAdded(const Bytes& setup, const std::vector<std::vector<unsigned char>>& residues) {
    const std::optional<ResidueSection> section = FindResidues(setup);
    if (!section || section->count + residues.size() > 64) return std::nullopt;
    const PacketBits bits(setup);
    std::vector<unsigned char> out(bits.bits().begin(), bits.bits().begin() + static_cast<long>(section->end));
    for (const std::vector<unsigned char>& residue : residues) out.insert(out.end(), residue.begin(), residue.end());
    out.insert(out.end(), bits.bits().begin() + static_cast<long>(section->end), bits.bits().end());
    std::vector<unsigned char> count;
    AppendBits(&count, static_cast<std::uint32_t>(section->count + residues.size() - 1), 6);
    std::copy(count.begin(), count.end(), out.begin() + static_cast<long>(section->count_at));
    return PackBits(out);
}

// The three header packets of a one-link file, and where the setup header's bytes are.
struct Headers {
    Bytes identification;
    Bytes comment;
    Bytes setup;
    std::size_t setup_at = 0;  // in the file, all on its second page
};

// `bytes` as the `index`th header packet (0 to 2) of a stream, the first beginning it.
inline ogg_packet HeaderPacket(const Bytes& bytes, int index) {
    ogg_packet packet{};
    packet.packet = const_cast<unsigned char*>(bytes.data());
    packet.bytes = static_cast<long>(bytes.size());
    packet.b_o_s = index == 0 ? 1 : 0;
    packet.packetno = index;
    return packet;
}

inline std::optional<Headers> ReadHeaders(const Bytes& file) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
    std::memcpy(buffer, file.data(), file.size());
    ogg_sync_wrote(&sync, static_cast<long>(file.size()));
    ogg_stream_state stream;
    bool stream_started = false;
    std::vector<Bytes> packets;
    ogg_page page;
    while (packets.size() < 3 && ogg_sync_pageout(&sync, &page) == 1) {
        if (!stream_started) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            stream_started = true;
        }
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while (packets.size() < 3 && ogg_stream_packetout(&stream, &packet) == 1) {
            packets.emplace_back(packet.packet, packet.packet + packet.bytes);
        }
    }
    if (stream_started) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    if (packets.size() != 3) return std::nullopt;
    Headers headers{packets[0], packets[1], packets[2], OggSetupHeaderAt(file)};
    const std::vector<std::size_t> starts = OggPageStarts(file);
    // The setup header must end its page, for the edits to stay on it.
    if (headers.setup_at == 0 || starts.size() < 3 || headers.setup_at + headers.setup.size() != starts[2] ||
        std::memcmp(file.data() + headers.setup_at, headers.setup.data(), headers.setup.size()) != 0) {
        return std::nullopt;
    }
    return headers;
}


// The one-link file whose three header packets are `headers`' (of any size): the first two
// pages made again by libogg (the identification header alone on the first, the comment
// and setup headers on the second, as the encoder pages them), the audio pages after them
// as they were. Empty when the file has no third page or the headers need more pages.
inline Bytes FileWithHeaders(const Bytes& file, const Headers& headers) {
    const std::vector<std::size_t> starts = OggPageStarts(file);
    if (starts.size() < 3) return {};
    std::uint32_t serial = 0;
    for (std::size_t i = 0; i < 4; ++i) serial |= static_cast<std::uint32_t>(file[kOggSerialAt + i]) << (8 * i);
    ogg_stream_state stream;
    ogg_stream_init(&stream, static_cast<int>(serial));
    Bytes out;
    int pages = 0;
    const auto flush = [&] {
        ogg_page page;
        while (ogg_stream_flush(&stream, &page) != 0) {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
            ++pages;
        }
    };
    const Bytes* packets[3] = {&headers.identification, &headers.comment, &headers.setup};
    for (int i = 0; i < 3; ++i) {
        ogg_packet packet = HeaderPacket(*packets[i], i);
        ogg_stream_packetin(&stream, &packet);
        if (i != 1) flush();
    }
    ogg_stream_clear(&stream);
    if (pages != 2) return {};
    out.insert(out.end(), file.begin() + static_cast<long>(starts[2]), file.end());
    return out;
}

// The one-link file whose three header packets are `headers`' (of any size), paged as a
// tagger pages them: the identification header alone on the first page, then the comment and
// setup headers run together over pages of `page_bytes` (at least 255) or less, whole lacing
// values each (a page on which no packet ends has no granule position, the others 0); the
// audio pages after them as they were, numbered on from the header pages (their CRCs made
// right again). Empty when the file has no third page.
inline Bytes FileWithHeadersInPages(const Bytes& file, const Headers& headers, long page_bytes) {
    const std::size_t values_a_page = std::min<std::size_t>(255, static_cast<std::size_t>(page_bytes) / 255);
    const std::vector<std::size_t> starts = OggPageStarts(file);
    if (starts.size() < 3 || values_a_page == 0) return {};
    Bytes out;
    std::uint32_t sequence = 0;
    // A page of the lacing values `lacing` over `body`, its header the file's first but for
    // its flags, granule position, sequence number and lacing.
    const auto page = [&](const std::vector<unsigned char>& lacing, const Bytes& body, bool continued, bool first,
                          bool ends_a_packet) {
        const std::size_t at = out.size();
        out.insert(out.end(), file.begin(), file.begin() + static_cast<long>(kOggPageHeaderBytes));
        out[at + 5] = static_cast<unsigned char>((continued ? 1 : 0) | (first ? 2 : 0));
        const std::uint64_t granule = ends_a_packet ? 0 : ~std::uint64_t{0};
        for (std::size_t i = 0; i < 8; ++i) out[at + kOggGranuleAt + i] = static_cast<unsigned char>(granule >> (8 * i));
        for (std::size_t i = 0; i < 4; ++i) out[at + 18 + i] = static_cast<unsigned char>(sequence >> (8 * i));
        out[at + 26] = static_cast<unsigned char>(lacing.size());
        out.insert(out.end(), lacing.begin(), lacing.end());
        out.insert(out.end(), body.begin(), body.end());
        SetOggPageCrc(out, at);
        ++sequence;
    };
    // The lacing values of `packets` run together, which of them end a packet, and their bytes.
    std::vector<unsigned char> lacing;
    std::vector<bool> ends;
    Bytes bytes;
    const auto lace = [&](const Bytes& packet) {
        lacing.insert(lacing.end(), packet.size() / 255, 255);
        lacing.push_back(static_cast<unsigned char>(packet.size() % 255));
        ends.resize(lacing.size(), false);
        ends.back() = true;
        bytes.insert(bytes.end(), packet.begin(), packet.end());
    };
    lace(headers.identification);
    page(lacing, bytes, false, true, true);
    lacing.clear();
    ends.clear();
    bytes.clear();
    lace(headers.comment);
    lace(headers.setup);
    std::size_t taken = 0;
    for (std::size_t first = 0; first < lacing.size(); first += values_a_page) {
        const std::size_t last = std::min(lacing.size(), first + values_a_page);
        std::size_t size = 0;
        bool ending = false;
        for (std::size_t v = first; v < last; ++v) {
            size += lacing[v];
            ending = ending || ends[v];
        }
        page(std::vector<unsigned char>(lacing.begin() + static_cast<long>(first), lacing.begin() + static_cast<long>(last)),
             Bytes(bytes.begin() + static_cast<long>(taken), bytes.begin() + static_cast<long>(taken + size)),
             first > 0 && !ends[first - 1], false, ending);
        taken += size;
    }
    for (std::size_t p = 2; p < starts.size(); ++p, ++sequence) {
        const std::size_t at = out.size();
        out.insert(out.end(), file.begin() + static_cast<long>(starts[p]),
                   file.begin() + static_cast<long>(starts[p] + OggPageBytes(file, starts[p])));
        for (std::size_t i = 0; i < 4; ++i) out[at + 18 + i] = static_cast<unsigned char>(sequence >> (8 * i));
        SetOggPageCrc(out, at);
    }
    return out;
}

// A comment header of a `vendor`-byte vendor string and `comments` comments of `length` bytes
// each; the framing bit after them set unless `framed` is false.
inline Bytes CommentHeader(std::uint32_t vendor, std::uint32_t comments, std::uint32_t length, bool framed = true) {
    Bytes packet = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    Put32(packet, vendor);
    packet.insert(packet.end(), vendor, 'v');
    Put32(packet, comments);
    packet.reserve(packet.size() + (std::uint64_t{4} + length) * comments + 1);
    for (std::uint32_t i = 0; i < comments; ++i) {
        Put32(packet, length);
        packet.insert(packet.end(), length, 'c');
    }
    packet.push_back(framed ? 1 : 0);
    return packet;
}

// `copies` of a one-link file, each under a serial number of its own, as a chain of one
// encoder's files is.
inline Bytes ChainOfCopies(const Bytes& link, int copies) {
    Bytes out;
    out.reserve(link.size() * static_cast<std::size_t>(copies));
    for (int n = 0; n < copies; ++n) {
        const std::size_t start = out.size();
        out.insert(out.end(), link.begin(), link.end());
        for (std::size_t at = start; at < out.size(); at += OggPageBytes(out, at)) {
            SetOggSerial(out, at, 0x42554400u + static_cast<std::uint32_t>(n));
        }
    }
    return out;
}

// What the check counts for a link's setup header, read for the stream its identification
// header gives (the heap libvorbis takes for the header's reading, the decode tables and the
// decoder), with the codebooks held to 65,536 entries a book, 262,144 entries and 1,048,576
// values in all; nullopt when either header is not read.
inline std::optional<audio::VorbisLinkMemory> SetupHeaderMemory(const Headers& headers) {
    audio::VorbisStreamShape shape;
    audio::VorbisLinkMemory memory;
    if (!audio::ReadVorbisIdentification(headers.identification.data(), static_cast<long>(headers.identification.size()),
                                         &shape) ||
        audio::ReadVorbisSetup(headers.setup.data(), static_cast<long>(headers.setup.size()), shape,
                               {65536, 262144, 1048576}, &memory) != audio::SetupReading::kRead) {
        return std::nullopt;
    }
    return memory;
}

// The first of the three header packets that libvorbis's header reader refuses, read in
// order into one setup (0 identification, 1 comment, 2 setup); -1 when it reads all three.
inline int HeaderTheLibraryRefuses(const Headers& headers) {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    const Bytes* packets[3] = {&headers.identification, &headers.comment, &headers.setup};
    int refused = -1;
    for (int i = 0; i < 3 && refused < 0; ++i) {
        ogg_packet packet = HeaderPacket(*packets[i], i);
        if (vorbis_synthesis_headerin(&info, &comment, &packet) != 0) refused = i;
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return refused;
}

// The most heap in use at once above where it stood, while the platform's reader opens `file`
// and reads it through (inside the open and each read, up to the close); nullopt when it is
// refused or a read fails.
inline std::optional<std::uint64_t> HeapOfReadingThrough(const Bytes& file) {
    std::vector<char> buffer(65536);
    OggMemorySource source{&file, 0};
    ResetHeapPeak();
    OggVorbisReader* reader = OggVorbisOpen(&source, kOggMemoryCallbacks);
    if (reader == nullptr) return std::nullopt;
    long got = 0;
    int link = 0;
    while ((got = OggVorbisRead(reader, buffer.data(), static_cast<int>(buffer.size()), &link)) > 0) {
    }
    const std::int64_t most = HeapPeakSinceReset();
    OggVorbisClose(reader);
    if (got < 0) return std::nullopt;
    return static_cast<std::uint64_t>(most);
}

// A tone of `frames` in each of `channels` (channel c a sine of `step` × (c + 1) radians a
// frame), as the encoder writes it at `rate` and `quality`, in a stream of `serial`.
inline Bytes EncodedTone(int channels, int rate, float quality, int frames, double step, int serial) {
    std::vector<std::vector<float>> tone(static_cast<std::size_t>(channels),
                                         std::vector<float>(static_cast<std::size_t>(frames)));
    for (std::size_t c = 0; c < tone.size(); ++c) {
        for (std::size_t i = 0; i < tone[c].size(); ++i) {
            tone[c][i] = 0.4f * static_cast<float>(std::sin(static_cast<double>(i) * step * (c + 1)));
        }
    }
    return EncodeOggVorbis(tone, {rate, quality, serial, 0});
}

}  // namespace sound_test
