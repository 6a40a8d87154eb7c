// The check made before libvorbis sees an Ogg Vorbis stream. The first link's pages are
// read up to its setup header, whose codebooks are walked (bits packed least significant
// first): each starts with the sync pattern 0x564342, its dimension (16 bits) and its number
// of entries (24 bits), then the code lengths, which must make a complete prefix code, and
// the lookup table, whose size follows from those; the entries and the lookup tables'
// values are bounded, each book's and all the books'. The walk reads nothing after the
// codebooks, and a setup header that passed it lately is not walked again. Then the
// stream's last page is found as the library finds it: when it is of the first link's one
// stream, the library takes the stream as that one link and reads the rest of its headers
// itself, and every page is walked only for what the library's seek cannot take (bytes
// between pages, and the pages LinkHeaders::Take refuses). Otherwise every page is walked,
// link by link, each link's header packets handed
// to libvorbis's header reader (after the codebook walk, for the setup header); the links
// of one encoder repeat the identification and setup headers byte for byte, and a pair
// already read in this stream (the same two packets, not only the same bytes run together)
// is not read again.
#include "platform/audio/vorbis_setup_check.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace audio {
namespace {

// The pages of a source from its position on, found by libogg's page search (the one the
// library's open uses) in reads of 4 KiB.
class OggPageReader {
public:
    OggPageReader(void* source, const OggVorbisCallbacks& callbacks) : source_(source), callbacks_(callbacks) {
        ogg_sync_init(&sync_);
    }
    ~OggPageReader() { ogg_sync_clear(&sync_); }
    OggPageReader(const OggPageReader&) = delete;
    OggPageReader& operator=(const OggPageReader&) = delete;

    // The next page, in `page` (pointing into the reader, good until the next call), and the
    // bytes skipped before it, in `skipped`; false at the end of the data, on a read error,
    // or once `max_skip` bytes or more were skipped with no page.
    bool Next(ogg_page* page, long max_skip, long* skipped) {
        *skipped = 0;
        while (true) {
            const long got = ogg_sync_pageseek(&sync_, page);
            if (got > 0) return true;
            if (got < 0) {
                *skipped -= got;
                if (*skipped >= max_skip) return false;
                continue;
            }
            char* buffer = ogg_sync_buffer(&sync_, kReadBytes);
            if (buffer == nullptr) return false;
            const std::size_t read = callbacks_.read(buffer, 1, kReadBytes, source_);
            if (read > static_cast<std::size_t>(kReadBytes)) return false;
            if (read == 0) {
                at_end_ = true;
                return false;
            }
            ogg_sync_wrote(&sync_, static_cast<long>(read));
        }
    }

    // Whether the last call to Next came to the end of the data (rather than a read error or
    // too many bytes skipped).
    bool AtEnd() const { return at_end_; }

private:
    static constexpr long kReadBytes = 4096;
    void* source_;
    OggVorbisCallbacks callbacks_;
    ogg_sync_state sync_;
    bool at_end_ = false;
};

// The library's open of a seekable stream reads its last 64 KiB (and earlier 64 KiB pieces
// only when those hold no page) and takes the last page found in it as the stream's end.
constexpr long kEndPieceBytes = 65536;

// The serial number of the last page that starts in the source's last 64 KiB, found as the
// library's open of a seekable stream finds the stream's end: the piece read whole, then
// searched forwards from its start by libogg's page search. False when no page is found
// there (the library then reads earlier pieces), when the source cannot be read, and when
// the piece would start before `start` (anywhere but at 0). The source is left at the end
// of what was read.
bool OggLastPageSerial(void* source, const OggVorbisCallbacks& callbacks, long start, int* serial) {
    if (callbacks.seek(source, 0, SEEK_END) != 0) return false;
    const long end = callbacks.tell(source);
    if (end < 0) return false;
    long begin = end - kEndPieceBytes;
    if (begin < start) {
        if (start != 0) return false;
        begin = 0;
    }
    if (callbacks.seek(source, begin, SEEK_SET) != 0) return false;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    const long wanted = end - begin;
    char* const piece = ogg_sync_buffer(&sync, wanted);
    long held = 0;
    while (piece != nullptr && held < wanted) {
        const std::size_t read = callbacks.read(piece + held, 1, static_cast<std::size_t>(wanted - held), source);
        if (read == 0 || read > static_cast<std::size_t>(wanted - held)) break;
        held += static_cast<long>(read);
    }
    if (piece != nullptr) ogg_sync_wrote(&sync, held);
    ogg_page page;
    bool found = false;
    for (long got; (got = ogg_sync_pageseek(&sync, &page)) != 0;) {
        if (got > 0) {
            *serial = ogg_page_serialno(&page);
            found = true;
        }
    }
    ogg_sync_clear(&sync);
    return found;
}

// The library gives up on a header when its next page does not start within this many
// bytes; so does the check, and a file that is no Ogg file is not read to its end.
constexpr long kMaxBytesBeforePage = 65536;
constexpr long kCodebookSync = 0x564342;

// A Vorbis header packet: its type byte, then "vorbis".
bool IsVorbisHeader(const ogg_packet& packet, int type) {
    return packet.bytes >= 7 && packet.packet[0] == type && std::memcmp(packet.packet + 1, "vorbis", 6) == 0;
}

// Bits that hold `value`.
int BitsOf(long value) {
    int bits = 0;
    for (; value > 0; value >>= 1) ++bits;
    return bits;
}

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

private:
    // Each entry takes 2^(32 - length) of the 2^32 leaves at depth 32; the sum stays below
    // 2^56 (fewer than 2^24 entries of at most 2^32 leaves each).
    std::uint64_t leaves_ = 0;
    std::uint64_t used_ = 0;
};

// Fields of a packet, least significant bit first. A read past the packet's end gives -1
// and leaves the reader past the end for good.
class PacketBits {
public:
    PacketBits(const unsigned char* data, long bytes) : data_(data), bits_(static_cast<std::uint64_t>(bytes) * 8) {}

    // The next `count` bits (0 to 32).
    long Read(int count) {
        if (at_ + static_cast<std::uint64_t>(count) > bits_) {
            at_ = bits_ + 1;
            return -1;
        }
        const auto value = static_cast<long>((Window(at_ >> 3) >> (at_ & 7)) & ((std::uint64_t{1} << count) - 1));
        at_ += static_cast<std::uint64_t>(count);
        return value;
    }
    // The code lengths of `entries` entries (a 5-bit length less one for each, or for each
    // whose 1-bit flag before it is set) into `lengths`; false when they run past the end.
    bool ReadLengths(long entries, bool sparse, CodeLengths* lengths) {
        // Where 8 bytes can be loaded at once: up to 8 bytes before the end.
        const std::uint64_t bytes = bits_ >> 3;
        const std::uint64_t fast_until = bytes >= 8 ? (bytes - 8) * 8 : 0;
        // The leaves each length takes (2^(32 - length), from the length less one read),
        // summed in four so that one entry's sum does not wait on the last one's.
        constexpr std::uint64_t kLeavesOfOneBit = std::uint64_t{1} << 31;
        std::uint64_t leaves[4] = {};
        std::uint64_t used = 0;
        std::uint64_t at = at_;
        long entry = 0;
        if (sparse) {
            // Runs of unused entries (a 0 bit each), each followed by a used one (a 1 bit,
            // then its length), taken from each load of 57 bits while they fit. A 1 bit put
            // after the 57 stops a run at the end of what was loaded, and stays the highest
            // bit as the window is taken from: what is left of it is below that bit.
            constexpr std::uint64_t kStop = std::uint64_t{1} << 57;
            while (entry < entries && at <= fast_until) {
                std::uint64_t window;
                std::memcpy(&window, data_ + (at >> 3), 8);  // little-endian, as the packing is
                window = ((window >> (at & 7)) & (kStop - 1)) | kStop;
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
                    leaves[entry & 3] += kLeavesOfOneBit >> ((window >> 1) & 31);
                    ++used;
                    window >>= 6;
                    ++entry;
                }
                at += 57 - static_cast<std::uint64_t>(63 - __builtin_clzll(window));
            }
        } else {
            // Eleven lengths from each load: 55 of its at least 57 bits.
            for (; entries - entry >= 11 && at <= fast_until; entry += 11) {
                std::uint64_t window;
                std::memcpy(&window, data_ + (at >> 3), 8);
                window >>= at & 7;
                for (int i = 0; i < 11; ++i, window >>= 5) leaves[i & 3] += kLeavesOfOneBit >> (window & 31);
                at += 55;
                used += 11;
            }
            for (; entry < entries && at <= fast_until; ++entry) {
                std::uint64_t window;
                std::memcpy(&window, data_ + (at >> 3), 8);
                leaves[0] += kLeavesOfOneBit >> ((window >> (at & 7)) & 31);
                ++used;
                at += 5;
            }
        }
        at_ = at;
        // Near the end: one field at a time, with the end in view.
        for (; entry < entries; ++entry) {
            const long flag = sparse ? Read(1) : 1;
            const long length = flag == 1 ? Read(5) : 0;
            if (flag < 0 || length < 0) return false;
            if (flag == 1) {
                leaves[0] += kLeavesOfOneBit >> length;
                ++used;
            }
        }
        lengths->AddLeaves(leaves[0] + leaves[1] + leaves[2] + leaves[3], used);
        return true;
    }

    // Skips `count` bits; false when they run past the end.
    bool Skip(std::uint64_t count) {
        if (count > Left()) {
            at_ = bits_ + 1;
            return false;
        }
        at_ += count;
        return true;
    }
    // Bits not read yet (0 once a read ran past the end).
    std::uint64_t Left() const { return at_ < bits_ ? bits_ - at_ : 0; }
    bool Overrun() const { return at_ > bits_; }

private:
    // The packet's 8 bytes from `byte` on (as many as there are), the first lowest.
    std::uint64_t Window(std::uint64_t byte) const {
        std::uint64_t window = 0;
        if (byte + 8 <= bits_ >> 3) {
            std::memcpy(&window, data_ + byte, 8);  // little-endian, as the packing is
        } else {
            for (std::uint64_t i = byte; i < bits_ >> 3; ++i) window |= static_cast<std::uint64_t>(data_[i]) << (8 * (i - byte));
        }
        return window;
    }

    const unsigned char* data_;
    std::uint64_t bits_;
    std::uint64_t at_ = 0;
};

// Walks the codebooks of a setup header packet; false at a codebook of dimension 0, at one
// whose code lengths make no complete prefix code, at one that does not parse or runs past
// the packet's end, and where the books pass the bounds on their entries and values.
bool CodebooksDecodable(const ogg_packet& setup) {
    if (setup.bytes < 7) return false;
    PacketBits bits(setup.packet, setup.bytes);
    bits.Skip(7 * 8);  // the type byte and "vorbis"
    const long count = bits.Read(8) + 1;
    if (bits.Overrun()) return false;
    std::uint64_t entries_in_all = 0;
    std::uint64_t values_in_all = 0;
    for (long book = 0; book < count; ++book) {
        if (bits.Read(24) != kCodebookSync) return false;
        const long dimensions = bits.Read(16);
        const long entries = bits.Read(24);
        if (dimensions <= 0 || entries < 0) return false;
        // (Before the lengths are read: a book of millions of entries is refused at once.)
        entries_in_all += static_cast<std::uint64_t>(entries);
        if (static_cast<std::uint64_t>(entries) > kMostCodebookEntries || entries_in_all > kMostSetupEntries) {
            return false;
        }
        const long ordered = bits.Read(1);
        CodeLengths lengths;
        if (ordered == 0) {
            // A 5-bit length for each entry, or for each entry whose 1-bit flag is set.
            const long sparse = bits.Read(1);
            if (sparse < 0 || static_cast<std::uint64_t>(entries) * (sparse != 0 ? 1 : 5) > bits.Left()) return false;
            if (!bits.ReadLengths(entries, sparse != 0, &lengths)) return false;
        } else if (ordered == 1) {
            // Runs of entries, each one bit longer than the last, from a 5-bit first length.
            long length = bits.Read(5) + 1;
            for (long entry = 0; entry < entries; ++length) {
                if (length < 1 || length > 32) return false;
                const long run = bits.Read(BitsOf(entries - entry));
                if (run < 0 || run > entries - entry) return false;
                lengths.Add(static_cast<int>(length), static_cast<std::uint64_t>(run));
                entry += run;
            }
        } else {
            return false;
        }
        if (bits.Overrun() || !lengths.MakeACompletePrefixCode()) return false;
        const long lookup = bits.Read(4);
        if (lookup == 1 || lookup == 2) {
            // (below 2^16 times 2^16: no wrap)
            values_in_all += static_cast<std::uint64_t>(entries) * static_cast<std::uint64_t>(dimensions);
            if (values_in_all > kMostSetupValues) return false;
            bits.Skip(32 + 32);  // minimum and delta
            const long value_bits = bits.Read(4) + 1;
            bits.Skip(1);  // sequence flag
            if (bits.Overrun()) return false;
            const std::uint64_t values = lookup == 1 ? Lookup1Values(entries, dimensions)
                                                     : static_cast<std::uint64_t>(entries) * dimensions;
            // (values below 2^40, value_bits at most 16: no wrap)
            if (!bits.Skip(values * static_cast<std::uint64_t>(value_bits))) return false;
        } else if (lookup != 0) {
            return false;
        }
        if (bits.Overrun()) return false;
    }
    return true;
}

// The last few distinct packets (or keys made of packets) that passed a check, compared byte
// for byte; the oldest gives way once all are held.
class RecentPackets {
public:
    bool Holds(const unsigned char* bytes, std::size_t size) const {
        return std::any_of(held_.begin(), held_.end(), [&](const std::vector<unsigned char>& held) {
            return held.size() == size && std::memcmp(held.data(), bytes, size) == 0;
        });
    }
    void Add(const unsigned char* bytes, std::size_t size) {
        if (held_.size() < kHeld) {
            held_.emplace_back(bytes, bytes + size);
        } else {
            held_[next_].assign(bytes, bytes + size);
            next_ = (next_ + 1) % kHeld;
        }
    }

private:
    static constexpr std::size_t kHeld = 8;
    std::vector<std::vector<unsigned char>> held_;
    std::size_t next_ = 0;  // the one to give way next once all are held
};

// The setup headers whose codebooks passed, remembered for the whole process (the last
// few distinct ones, compared byte for byte): the files of one encoder at one setting share
// one setup header, and the walk over its codebooks is the longest part of the check of a
// one-link file. Checks on several threads share it.
class PassedSetupHeaders {
public:
    bool Holds(const ogg_packet& setup) {
        const std::lock_guard<std::mutex> hold(lock_);
        return headers_.Holds(setup.packet, static_cast<std::size_t>(setup.bytes));
    }
    void Add(const ogg_packet& setup) {
        if (setup.bytes > kLongestKept) return;
        const std::lock_guard<std::mutex> hold(lock_);
        headers_.Add(setup.packet, static_cast<std::size_t>(setup.bytes));
    }

private:
    static constexpr long kLongestKept = 65536;
    std::mutex lock_;
    RecentPackets headers_;
};

// Never destroyed: a check made while the process ends still finds it.
PassedSetupHeaders& PassedSetups() {
    static auto* const passed = new PassedSetupHeaders;
    return *passed;
}

// CodebooksDecodable, walked once for each distinct setup header in a while.
bool SetupCodebooksDecodable(const ogg_packet& setup) {
    if (PassedSetups().Holds(setup)) return true;
    if (!CodebooksDecodable(setup)) return false;
    PassedSetups().Add(setup);
    return true;
}

// How a link's header packets are checked: each read by libvorbis's header reader, as the
// library will read it, or only the setup header's codebooks walked (the library reads the
// rest, and fails on what it refuses without keeping anything, on a stream it takes as one
// link).
enum class HeaderReading { kWithTheLibrarysReader, kCodebooksOnly };

// One link's header check, fed the link's pages in order. Its first (BOS) pages name the
// link's streams; among them the first whose first packet is a Vorbis identification
// header is the link's Vorbis stream, whose next two packets are the comment and setup
// headers, as the library takes them. Each header packet goes to libvorbis's header reader
// as it comes out (where the headers are read; see HeaderReading); the setup header's
// codebooks are walked before it does, unless the pair of identification and setup headers
// was checked before.
class LinkHeaders {
public:
    explicit LinkHeaders(RecentPackets* checked, HeaderReading reading = HeaderReading::kWithTheLibrarysReader)
        : checked_(checked), reading_(reading) {
        Init();
    }
    ~LinkHeaders() { Clear(); }
    LinkHeaders(const LinkHeaders&) = delete;
    LinkHeaders& operator=(const LinkHeaders&) = delete;

    void Reset() {
        Clear();
        Init();
    }

    // False when the link's headers cannot be right (a page past its first pages before a
    // Vorbis stream, a gap among the headers, or a header the checks refuse), or when the
    // library's seek could find no page to start from: it goes on from an uninitialised
    // packet (and can loop for ever) where no packet comes out of the page it sought to and
    // no earlier page after the headers has a granule position or starts a packet.
    bool Take(ogg_page* page) {
        // libogg's page search takes a page of any version, its stream only version 0: the
        // library's seek to a page of another version finds no packet on it (see below).
        if (ogg_page_version(page) != 0) return false;
        const int serial = ogg_page_serialno(page);
        // A stream starts on one of its link's first pages: the library takes a second BOS
        // page of its Vorbis stream there as that stream's next page, and the BOS pages after
        // it as the next link's, whose headers the check would not have read.
        if (ogg_page_bos(page) != 0 && first_pages_ && Names(serial)) return false;
        // (Only pages after the one the setup header ends on: headers_ counts those before.)
        if (headers_ == 3 && serial == vorbis_serial_) {
            const bool positioned = ogg_page_granulepos(page) != -1;
            // The library's seek to a page with a granule position from which no packet comes
            // out on its own looks back, as far as the page after the headers, for a page of
            // the stream that has a granule position or starts a packet (see above).
            if (positioned && !restartable_ && !EndsAPacketOfItsOwn(*page)) return false;
            restartable_ = restartable_ || positioned || ogg_page_continued(page) == 0;
            positioned_ = positioned_ || positioned;
        }
        if (ogg_page_bos(page) != 0 && first_pages_) {
            serials_.insert(std::upper_bound(serials_.begin(), serials_.end(), serial), serial);
        } else if (first_pages_) {
            first_pages_ = false;
        }
        ogg_packet packet;
        if (!found_) {
            if (!first_pages_) return false;  // the link holds no Vorbis stream
            ogg_stream_reset_serialno(&stream_, serial);
            ogg_stream_pagein(&stream_, page);
            found_ = ogg_stream_packetout(&stream_, &packet) == 1 && vorbis_synthesis_idheader(&packet) != 0;
            if (!found_) return true;
            if (!ReadHeader(&packet)) return false;
            if (checked_ != nullptr) StartPair(packet);
            vorbis_serial_ = serial;
            headers_ = 1;
        } else if (serial == vorbis_serial_ && headers_ < 3) {
            ogg_stream_pagein(&stream_, page);
        }
        while (headers_ < 3) {
            const int got = ogg_stream_packetout(&stream_, &packet);
            if (got == 0) break;
            if (got < 0) return false;  // a gap among the headers
            if (++headers_ == 3) {
                if (checked_ != nullptr) pair_.insert(pair_.end(), packet.packet, packet.packet + packet.bytes);
                known_ = checked_ != nullptr && checked_->Holds(pair_.data(), pair_.size());
                if (known_) break;
                if (!(IsVorbisHeader(packet, 5) && SetupCodebooksDecodable(packet))) return false;
            }
            if (!ReadHeader(&packet)) return false;
        }
        return true;
    }

    bool HeadersRead() const { return headers_ == 3; }
    // Whether the three headers came out (and passed what they were given, as they came
    // out): where they are read, the pair of identification and setup headers is then
    // known to the stream's later links.
    bool Decodable() {
        if (headers_ != 3) return false;
        if (!known_ && checked_ != nullptr) checked_->Add(pair_.data(), pair_.size());
        known_ = true;
        return true;
    }
    // Whether a page of the link's Vorbis stream after the one its setup header ends on has
    // a granule position: the library's open finds a link's PCM length from one, and where a
    // link that neither starts nor ends the stream has none, the open fails and keeps the
    // headers it read of the later links.
    bool Positioned() const { return positioned_; }
    // Whether the link's first pages started one stream only.
    bool OneStream() const { return serials_.size() == 1; }
    // Whether the link's first pages are still coming (a BOS page now is one of them).
    bool InFirstPages() const { return first_pages_; }
    // Whether one of the link's first pages started the stream `serial`.
    bool Names(int serial) const { return std::binary_search(serials_.begin(), serials_.end(), serial); }

private:
    // The header reader of libvorbis, unless the check leaves the headers to the library's
    // open (which then reads them, and fails without keeping anything when they are wrong).
    bool ReadHeader(ogg_packet* packet) {
        return !ReadsHeaders() || vorbis_synthesis_headerin(&info_, &comment_, packet) == 0;
    }

    bool ReadsHeaders() const { return reading_ == HeaderReading::kWithTheLibrarysReader; }

    // Whether a packet ends on the page past the one it continues, if it continues one (which
    // ends at its first lacing value below 255): libogg drops the continued packet's end when
    // the page is the first it takes after a reset.
    static bool EndsAPacketOfItsOwn(const ogg_page& page) {
        const int segments = page.header[26];
        int segment = 0;
        if (ogg_page_continued(&page) != 0) {
            while (segment < segments && page.header[27 + segment] == 255) ++segment;
            ++segment;
        }
        for (; segment < segments; ++segment) {
            if (page.header[27 + segment] < 255) return true;
        }
        return false;
    }

    // The pair's key begins with the identification header's length (8 bytes), then its
    // bytes: the library reads the first 30 bytes of that header and the setup header up to
    // its framing bit, so two links whose packets, run together, give the same bytes may
    // hold different setup headers (one's setup header ending where the other's begins).
    void StartPair(const ogg_packet& identification) {
        const auto length = static_cast<std::uint64_t>(identification.bytes);
        pair_.clear();
        for (int i = 0; i < 8; ++i) pair_.push_back(static_cast<unsigned char>(length >> (8 * i)));
        pair_.insert(pair_.end(), identification.packet, identification.packet + identification.bytes);
    }

    void Init() {
        ogg_stream_init(&stream_, 0);
        if (ReadsHeaders()) {
            vorbis_info_init(&info_);
            vorbis_comment_init(&comment_);
        }
        serials_.clear();
        first_pages_ = true;
        found_ = false;
        vorbis_serial_ = 0;
        headers_ = 0;
        pair_.clear();
        known_ = false;
        positioned_ = false;
        restartable_ = false;
    }
    void Clear() {
        if (ReadsHeaders()) {
            vorbis_comment_clear(&comment_);
            vorbis_info_clear(&info_);
        }
        ogg_stream_clear(&stream_);
    }

    ogg_stream_state stream_;
    vorbis_info info_;
    vorbis_comment comment_;
    std::vector<int> serials_;  // sorted
    bool first_pages_;
    bool found_;
    int vorbis_serial_;
    int headers_;
    // The identification and setup headers (each pair as StartPair keys it) of the stream's
    // links whose headers passed, the last few distinct pairs: the setup's reading depends
    // on those two packets alone. None where the headers are left to the library.
    RecentPackets* checked_;
    HeaderReading reading_;
    std::vector<unsigned char> pair_;  // the identification header's length and bytes, then the setup header
    bool known_;                       // the pair was checked before
    bool positioned_;
    bool restartable_;  // a page after the headers has a granule position or starts a packet
};

// The first page may come after at most kMaxBytesBeforePage - 1 bytes that are no page; after
// it, each page must start where the last ended (bytes after the last page are left alone).
// The library's seek searches the pages between a link's headers and the start of its last
// page, and where the bytes after a page it passes over (one of another stream, or with no
// granule position) up to the end of its search hold no page, it goes back to that page when
// libogg has already moved the bytes the page pointed to: it takes in a page whose lengths
// are not its own, and corrupts the heap. A page with a wrong checksum is such bytes.
long MaxBytesSkipped(bool page_seen) { return page_seen ? LONG_MAX : kMaxBytesBeforePage; }
bool BytesSkippedBetweenPages(bool page_seen, long skipped) { return page_seen && skipped > 0; }

// Every page from the source's position to the end of its data, taken as above and as one
// link's (the headers' codebooks walked again, the rest of the headers left to the library).
bool OneLinksPagesDecodable(OggPageReader* pages) {
    LinkHeaders link(nullptr, HeaderReading::kCodebooksOnly);
    ogg_page page;
    long skipped = 0;
    bool page_seen = false;
    while (pages->Next(&page, MaxBytesSkipped(page_seen), &skipped)) {
        if (BytesSkippedBetweenPages(page_seen, skipped)) return false;
        page_seen = true;
        if (!link.Take(&page)) return false;
    }
    return link.HeadersRead() && pages->AtEnd();
}

// The walk over the pages from the source's position to the end of its data; a BOS page
// of a stream its link has not named, after the link's first pages, starts the next link.
// Each link's headers are checked as it ends, the first link's as soon as they are read: a
// source that is no Ogg stream is given up on when no page starts within
// kMaxBytesBeforePage bytes. The pages must follow each other with no bytes between them
// (see MaxBytesSkipped), and belong to streams that their link's first pages started.
bool LinksDecodable(OggPageReader* pages, RecentPackets* checked_pairs) {
    LinkHeaders link(checked_pairs);
    ogg_page page;
    long skipped = 0;
    long links = 1;
    bool page_seen = false;
    bool checked = false;  // the present link's headers were checked
    bool damaged = false;  // a page of no stream its link named
    while (pages->Next(&page, MaxBytesSkipped(page_seen), &skipped)) {
        if (BytesSkippedBetweenPages(page_seen, skipped)) return false;
        page_seen = true;
        const int serial = ogg_page_serialno(&page);
        const bool bos = ogg_page_bos(&page) != 0;
        if (bos && !link.InFirstPages() && !link.Names(serial)) {
            if (!checked && !link.Decodable()) return false;
            // (The first link needs no granule position of its own, nor the last.)
            if (links > 1 && !link.Positioned()) return false;
            link.Reset();
            ++links;
            checked = false;
        }
        if (!link.Take(&page)) return false;
        // (A BOS page among the link's first pages names its own stream.)
        damaged = damaged || (!(bos && link.InFirstPages()) && !link.Names(serial));
        if (links == 1 && !checked && link.HeadersRead()) {
            if (!link.Decodable()) return false;
            checked = true;
        }
    }
    if (!checked && !link.Decodable()) return false;
    // The library finds a chained stream's links by the serial numbers of its pages, and
    // when its search fails past the first link it keeps what it read of the later ones.
    return !damaged && pages->AtEnd();
}

// What the first link's check found.
enum class FirstLink {
    kRefused,     // its headers are incomplete, or its codebooks are refused
    kOneStream,   // its codebooks passed, and its first pages started one stream, `serial`
    kOtherwise,   // its codebooks passed; it starts more than one stream (or they end on a first page)
};

// The first link's pages from the source's position up to the page its setup header ends
// on, taken as the walk over every page takes them, with only the setup header's codebooks
// walked: where the library takes the stream as this one link, it reads the headers itself.
FirstLink CheckFirstLink(void* source, const OggVorbisCallbacks& callbacks, int* serial) {
    OggPageReader pages(source, callbacks);
    LinkHeaders link(nullptr, HeaderReading::kCodebooksOnly);
    ogg_page page;
    long skipped = 0;
    FirstLink found = FirstLink::kRefused;
    while (pages.Next(&page, kMaxBytesBeforePage, &skipped)) {
        const bool bos = ogg_page_bos(&page) != 0;
        // A BOS page of another stream after the first pages, before the headers are read,
        // ends the link with its headers unread.
        if (bos && !link.InFirstPages() && !link.Names(ogg_page_serialno(&page))) break;
        if (!link.Take(&page)) break;
        if (!link.HeadersRead()) continue;
        if (!link.Decodable()) break;
        *serial = ogg_page_serialno(&page);
        found = !link.InFirstPages() && link.Names(*serial) && link.OneStream() ? FirstLink::kOneStream
                                                                                 : FirstLink::kOtherwise;
        break;
    }
    return found;
}

}  // namespace

bool VorbisStreamDecodable(void* source, const OggVorbisCallbacks& callbacks) {
    if (callbacks.read == nullptr || callbacks.seek == nullptr || callbacks.tell == nullptr) return false;
    const long back = callbacks.tell(source);
    if (back < 0) return false;
    int first_serial = 0;
    const FirstLink first = CheckFirstLink(source, callbacks, &first_serial);
    if (first == FirstLink::kRefused) return false;
    // When the stream's last page belongs to the first link's one stream, the library takes
    // the stream as that one link: it reads no later link's headers, on opening or reading
    // (it skips the pages of serial numbers it does not know), so only the first link's
    // codebooks matter, and those passed; the library's open reads the rest of its headers,
    // and fails on them without keeping anything. Its seeks still read any page.
    int last_serial = 0;
    const bool one_link = first == FirstLink::kOneStream && OggLastPageSerial(source, callbacks, back, &last_serial) &&
                          last_serial == first_serial;
    if (callbacks.seek(source, back, SEEK_SET) != 0) return false;
    RecentPackets checked_pairs;
    OggPageReader pages(source, callbacks);
    const bool decodable = one_link ? OneLinksPagesDecodable(&pages) : LinksDecodable(&pages, &checked_pairs);
    return callbacks.seek(source, back, SEEK_SET) == 0 && decodable;
}

}  // namespace audio
