// The check made before libvorbis sees an Ogg Vorbis stream. The first link's pages are
// read up to its setup header, which is read whole as the library's header reader reads it
// (platform/audio/vorbis_header_memory.h): its codebooks' entries and lookup values are
// bounded, each book's and all the books', their code lengths must make a complete prefix
// code, and the heap the library takes for the link's headers (their reading, the comment
// header's from its bytes as they come, decode tables and decoder, and libogg's streams for
// its packets) is held to kMostLinkHeap. A setup header that passed lately is not read
// again. Then the stream's last page is found as the library finds it: when it is of the
// first link's one stream, the library takes the stream as that one link and reads the rest
// of its headers itself, and the pages after the first link's headers are walked only for
// what the library cannot take (bytes between pages, the pages and packets LinkHeaders::Take
// refuses, and what its packets ask of libogg's streams). Otherwise every page is walked,
// link by link, each link's header packets handed to libvorbis's header reader
// (after the walk, for the setup header), and the heap of all the links' headers held to
// kMostFileHeap; the links of one encoder repeat the identification and setup headers byte
// for byte, and a pair already read in this stream (the same two packets, not only the same
// bytes run together) is not read again.
#include "platform/audio/vorbis_setup_check.h"

#include "platform/audio/ogg_buffers_heap.h"
#include "platform/audio/vorbis_audio_packets.h"
#include "platform/audio/vorbis_comment_reading.h"
#include "platform/audio/vorbis_header_memory.h"
#include "platform/audio/vorbis_packet_walk.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <array>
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
            consumed_ += got > 0 ? got : -got;
            if (got > 0) {
                largest_page_ = std::max(largest_page_, got);
                return true;
            }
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
    // The bytes from the source's position where the reader started to the end of the last
    // page found (or the bytes skipped after it).
    long Consumed() const { return consumed_; }
    // The bytes of the largest page found (header and body).
    long LargestPage() const { return largest_page_; }

private:
    static constexpr long kReadBytes = 4096;
    void* source_;
    OggVorbisCallbacks callbacks_;
    ogg_sync_state sync_;
    bool at_end_ = false;
    long consumed_ = 0;
    long largest_page_ = 0;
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

// A Vorbis header packet: its type byte, then "vorbis".
bool IsVorbisHeader(const ogg_packet& packet, int type) {
    return packet.bytes >= 7 && packet.packet[0] == type && std::memcmp(packet.packet + 1, "vorbis", 6) == 0;
}

// The bounds on the setup header's codebooks (see the header).
constexpr CodebookBounds kCodebookBounds = {kMostCodebookEntries, kMostSetupEntries, kMostSetupValues};

// What the reading of a setup header found: the heap the library takes for it, and its modes.
struct SetupFacts {
    VorbisLinkMemory memory;
    VorbisModes modes;
};

// Reads a setup header whole, as the library's header reader will, for a stream of `shape`,
// with the codebooks held to the bounds and its heap to kMostLinkHeap; what it found into
// `facts`. One the library's reader refuses is refused too: the library's open would fail on
// it, but only after its reader had allocated every codebook before the part it refuses
// (8 bytes a lookup value: some 8 MiB for the books the bounds let through).
bool SetupHeaderDecodable(const ogg_packet& setup, const VorbisStreamShape& shape, SetupFacts* facts) {
    SetupFacts read;
    const SetupReading reading =
        ReadVorbisSetup(setup.packet, setup.bytes, shape, kCodebookBounds, &read.memory, &read.modes);
    *facts = {};
    if (reading != SetupReading::kRead || read.memory.kept + read.memory.decoding > kMostLinkHeap) return false;
    *facts = read;
    return true;
}

// The last few distinct packets (or keys made of packets) that passed a check, each with what
// was found of it, compared byte for byte (a key may come in two parts, run together);
// the oldest gives way once all are held.
class RecentPackets {
public:
    const SetupFacts* Find(const unsigned char* bytes, std::size_t size, const unsigned char* more = nullptr,
                                 std::size_t more_size = 0) const {
        for (const Held& held : held_) {
            if (held.key.size() == size + more_size && std::memcmp(held.key.data(), bytes, size) == 0 &&
                (more_size == 0 || std::memcmp(held.key.data() + size, more, more_size) == 0)) {
                return &held.facts;
            }
        }
        return nullptr;
    }
    void Add(const SetupFacts& facts, const unsigned char* bytes, std::size_t size,
             const unsigned char* more = nullptr, std::size_t more_size = 0) {
        Held* held;
        if (held_.size() < kHeld) {
            held = &held_.emplace_back();
        } else {
            held = &held_[next_];
            next_ = (next_ + 1) % kHeld;
        }
        held->key.assign(bytes, bytes + size);
        if (more_size != 0) held->key.insert(held->key.end(), more, more + more_size);
        held->facts = facts;
    }

private:
    struct Held {
        std::vector<unsigned char> key;
        SetupFacts facts;
    };
    static constexpr std::size_t kHeld = 8;
    std::vector<Held> held_;
    std::size_t next_ = 0;  // the one to give way next once all are held
};

// The setup headers that passed, with the stream's shape they were read for, remembered for
// the whole process (the last few distinct ones, compared byte for byte): the files of one
// encoder at one setting share one setup header, and the walk over its codebooks is the
// longest part of the check of a one-link file. Checks on several threads share it.
class PassedSetupHeaders {
public:
    bool Find(const VorbisStreamShape& shape, const ogg_packet& setup, SetupFacts* facts) {
        const ShapeKey key = KeyOf(shape);
        const std::lock_guard<std::mutex> hold(lock_);
        const SetupFacts* found =
            headers_.Find(key.bytes, sizeof key.bytes, setup.packet, static_cast<std::size_t>(setup.bytes));
        if (found != nullptr) *facts = *found;
        return found != nullptr;
    }
    void Add(const VorbisStreamShape& shape, const ogg_packet& setup, const SetupFacts& facts) {
        if (setup.bytes > kLongestKept) return;
        const ShapeKey key = KeyOf(shape);
        const std::lock_guard<std::mutex> hold(lock_);
        headers_.Add(facts, key.bytes, sizeof key.bytes, setup.packet, static_cast<std::size_t>(setup.bytes));
    }

private:
    struct ShapeKey {
        unsigned char bytes[3 * sizeof(long)];
    };
    static ShapeKey KeyOf(const VorbisStreamShape& shape) {
        const long fields[3] = {shape.channels, shape.short_block, shape.long_block};
        ShapeKey key;
        std::memcpy(key.bytes, fields, sizeof key.bytes);
        return key;
    }
    static constexpr long kLongestKept = 65536;
    std::mutex lock_;
    RecentPackets headers_;
};

// Never destroyed: a check made while the process ends still finds it.
PassedSetupHeaders& PassedSetups() {
    static auto* const passed = new PassedSetupHeaders;
    return *passed;
}

// SetupHeaderDecodable, read once for each distinct setup header (and stream shape) in a
// while.
bool SetupDecodable(const ogg_packet& setup, const VorbisStreamShape& shape, SetupFacts* facts) {
    if (PassedSetups().Find(shape, setup, facts)) return true;
    if (!SetupHeaderDecodable(setup, shape, facts)) return false;
    PassedSetups().Add(shape, setup, *facts);
    return true;
}

// How a link's header packets are checked: each read by libvorbis's header reader, as the
// library will read it, or the setup header read only by the check's own reading of it (on a
// stream the library takes as one link, whose open reads the headers itself: it fails on an
// identification or comment header it refuses having taken no more than was counted).
enum class HeaderReading { kWithTheLibrarysReader, kCodebooksOnly };

// One link's header check, fed the link's pages in order. Its first (BOS) pages name the
// link's streams; among them the first whose first packet is a Vorbis identification
// header is the link's Vorbis stream, whose next two packets are the comment and setup
// headers, as the library takes them. Each of that stream's pages is walked as libogg's
// stream would take it (VorbisPacketWalk): the identification and setup headers are put
// together from the walked bytes, the comment header read from them as they come
// (VorbisCommentReading) and never held, and the link refused as soon as what the library
// would take for it passes kMostLinkHeap; every audio packet's first bits are read against
// the setup's modes. Each header packet goes to libvorbis's header reader once it is whole
// (where the headers are read; see HeaderReading), but the comment header, which the reading
// above stands for (the reader is given an empty one); the setup header's codebooks are
// walked before it does, unless the pair of identification and setup headers was checked
// before.
class LinkHeaders final : private VorbisPacketVisitor {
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
    // Vorbis stream, a gap among the headers, or a header the checks refuse), when what the
    // library takes for the link passes kMostLinkHeap, when an audio packet would be
    // mishandled by the library's seek, or when the library's seek could find no page to
    // start from: it goes on from an uninitialised packet (and can loop for ever) where no
    // packet comes out of the page it sought to and no earlier data page of the link (see
    // DataPage) has a granule position of 0 or more or starts a packet.
    bool Take(ogg_page* page) {
        // libogg's page search takes a page of any version, its stream only version 0: the
        // library's seek to a page of another version finds no packet on it (see below).
        if (ogg_page_version(page) != 0) return false;
        const int serial = ogg_page_serialno(page);
        // A stream starts on one of its link's first pages: the library takes a second BOS
        // page of its Vorbis stream there as that stream's next page, and the BOS pages after
        // it as the next link's, whose headers the check would not have read.
        if (ogg_page_bos(page) != 0 && first_pages_ && Names(serial)) return false;
        const auto page_bytes = static_cast<std::uint64_t>(page->header_len + page->body_len);
        link_bytes_ += page_bytes;
        PageRead(page_bytes);
        const std::int64_t granule = ogg_page_granulepos(page);
        // (Only pages after the one the setup header ends on: headers_ counts those before.)
        if (headers_ == 3 && serial == vorbis_serial_) positioned_ = positioned_ || granule != -1;
        const bool data = DataPage(*page);
        if (data && serial == vorbis_serial_) {
            // The library's seek to a page with a granule position from which no packet comes
            // out on its own looks back, as far as the link's first data page, for a page of
            // the stream with a granule position of 0 or more or that starts a packet (see
            // above).
            if (granule != -1 && !restartable_ && !EndsAPacketOfItsOwn(*page)) return false;
            restartable_ = restartable_ || granule > -1 || ogg_page_continued(page) == 0;
        }
        if (ogg_page_bos(page) != 0 && first_pages_) {
            serials_.insert(std::upper_bound(serials_.begin(), serials_.end(), serial), serial);
        } else if (first_pages_) {
            first_pages_ = false;
        }
        if (!found_) {
            if (!first_pages_) return false;  // the link holds no Vorbis stream
            // (A stream whose first packet is the identification header, whole on its page and
            // beginning it: libogg drops what a page continues at a stream's start.)
            walk_ = {};
            identification_.clear();
            comment_reading_ = {};
            setup_packet_.clear();
            walk_.Take(*page, this);
            found_ = ogg_page_continued(page) == 0 && walk_.Packets() >= 1 && identification_.size() >= 7 &&
                     identification_[0] == 1 && std::memcmp(identification_.data() + 1, "vorbis", 6) == 0;
            if (!found_) return true;
            vorbis_serial_ = serial;
        } else if (serial == vorbis_serial_) {
            walk_.Take(*page, this);
        } else {
            return true;
        }
        Moved(walk_.PageMove());
        last_granule_ = granule;
        // (The library's open takes the link's first samples to be the first data page with a
        // granule position less the samples of the audio packets that end up to it.)
        if (data && granule != -1 && !pcm_offset_known_) {
            pcm_offset_known_ = true;
            first_samples_ = std::max<std::int64_t>(0, granule - first_samples_);
        }
        // (What the walk found before anything reaches the library's reader.)
        if (walk_.HeaderGap() || mishandled_ || !WithinLinkHeap()) return false;
        for (; headers_ < 3 && static_cast<std::uint64_t>(headers_) < walk_.Packets(); ++headers_) {
            if (!HeaderRead(headers_)) return false;
            // Where the setup header ends on the stream's first page, the library's reading
            // of the headers takes in one more page (see DataPage).
            if (headers_ == 2) data_ = ogg_page_bos(page) != 0 ? DataStart::kAfterThePageAfterTheFirst : DataStart::kNow;
        }
        return !mishandled_ && WithinLinkHeap();
    }

    bool HeadersRead() const { return headers_ == 3; }
    // Whether the three headers came out (and passed what they were given, as they came
    // out): where they are read, the pair of identification and setup headers is then
    // known to the stream's later links.
    bool Decodable() {
        if (headers_ != 3) return false;
        if (!known_ && checked_ != nullptr) checked_->Add(setup_, pair_.data(), pair_.size());
        known_ = true;
        return true;
    }
    // Whether a page of the link's Vorbis stream after the one its setup header ends on has
    // a granule position: the library's open finds a link's PCM length from one, and where a
    // link that neither starts nor ends the stream has none, the open fails and keeps the
    // headers it read of the later links.
    bool Positioned() const { return positioned_; }
    // Whether the library's open finds the link a PCM length that its seek can divide by: the
    // granule position of the link's last page of its Vorbis stream less the link's first
    // samples (see above; where no data page has a granule position, the samples of all the
    // link's audio packets), or none where that is not above 0. Where it is none and the
    // link's data is 64 KiB or more, a seek into the link divides 0 by 0, and goes on for ever.
    bool SeekableLength() const {
        constexpr std::uint64_t kSeekChunkBytes = 65536;
        return link_bytes_ < kSeekChunkBytes || last_granule_ > std::max<std::int64_t>(0, first_samples_);
    }
    // The memory the library takes for the link's headers and the pages walked so far: all of
    // it at once, with the largest block a stream's growth leaves for a moment (see
    // StreamMoved), or what it held at such a moment while the headers were read, where that
    // is more.
    VorbisLinkMemory Memory() const {
        VorbisLinkMemory memory{setup_.memory.kept + comment_reading_.Memory(), setup_.memory.decoding,
                                OggStreamGrowth(walk_.StreamFill()) + OggStreamGrowth(walk_.SeekFill()),
                                setup_.memory.stack};
        const std::uint64_t all = memory.kept + memory.decoding + memory.stream;
        constexpr std::uint64_t kPageBufferRead = 2048;
        const std::uint64_t data_page_moved = data_page_ + kPageBufferRead > header_page_ ? OggSyncMove(data_page_) : 0;
        memory.moved = std::max({moved_, data_page_moved, header_move_peak_ > all ? header_move_peak_ - all : 0});
        return memory;
    }
    // Whether the link's first pages started one stream only.
    bool OneStream() const { return serials_.size() == 1; }
    // Whether the link's first pages are still coming (a BOS page now is one of them).
    bool InFirstPages() const { return first_pages_; }
    // Whether one of the link's first pages started the stream `serial`.
    bool Names(int serial) const { return std::binary_search(serials_.begin(), serials_.end(), serial); }

private:
    // A comment header of no vendor string and no comments, for the library's reader.
    static constexpr unsigned char kEmptyComment[] = {3, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 0, 0, 0, 0, 1};

    // Header packet `index` (0 identification, 1 comment, 2 setup), whole: checked, and given
    // to the library's reader where the headers are read (where it is not, the library's open
    // fails on one its reader refuses).
    bool HeaderRead(int index) {
        if (index == 0) {
            ogg_packet packet = Packet(identification_.data(), identification_.size(), 0);
            identified_ = ReadVorbisIdentification(packet.packet, packet.bytes, &shape_);
            if ((!identified_ && ReadsHeaders()) || !ReadHeader(&packet)) return false;
            if (checked_ != nullptr) StartPair(identification_);
            return true;
        }
        if (index == 1) {
            // (The reading above stands for the library's; its reader is given an empty one.)
            if (ReadsHeaders() && !comment_reading_.Readable()) return false;
            ogg_packet empty = Packet(kEmptyComment, sizeof kEmptyComment, 1);
            return ReadHeader(&empty);
        }
        ogg_packet packet = Packet(setup_packet_.data(), setup_packet_.size(), 2);
        if (checked_ != nullptr) pair_.insert(pair_.end(), setup_packet_.begin(), setup_packet_.end());
        const SetupFacts* known = checked_ != nullptr ? checked_->Find(pair_.data(), pair_.size()) : nullptr;
        known_ = known != nullptr;
        if (known_) {
            setup_ = *known;
        } else {
            if (!IsVorbisHeader(packet, 5)) return false;
            if (identified_ && !SetupDecodable(packet, shape_, &setup_)) return false;
            if (!ReadHeader(&packet)) return false;
        }
        setup_packet_ = {};
        SetupRead();
        return true;
    }

    static ogg_packet Packet(const unsigned char* bytes, std::size_t size, int index) {
        ogg_packet packet{};
        packet.packet = const_cast<unsigned char*>(bytes);
        packet.bytes = static_cast<long>(size);
        packet.b_o_s = index == 0 ? 1 : 0;
        packet.packetno = index;
        return packet;
    }

    // The walk's findings (VorbisPacketVisitor): the identification and setup headers are kept
    // whole (the walk holds them to the link's heap as they come), the comment header read.
    void HeaderBytes(std::uint64_t packet, const unsigned char* bytes, std::uint64_t size) override {
        if (packet == 0) identification_.insert(identification_.end(), bytes, bytes + size);
        if (packet == 1) comment_reading_.Take(bytes, size);
        if (packet == 2) setup_packet_.insert(setup_packet_.end(), bytes, bytes + size);
    }
    // The audio packets walked before the setup header came out of the stream (those after it
    // on the page it ends on) wait for its modes.
    void AudioPacket(const unsigned char* bytes, std::uint64_t size) override {
        if (setup_read_) {
            mishandled_ = mishandled_ || SeekMishandlesPacket(setup_.modes, bytes, size);
        } else {
            Wait(bytes, size, false);
        }
    }
    // Each audio packet that ends before the link's first data page with a granule position,
    // or on it, counts toward the samples before it (libvorbis's block sizes, each packet
    // after the first adding a quarter of its own and of the last one's).
    void AudioPacketEnds(const unsigned char* bytes, std::uint64_t size) override {
        if (!setup_read_) return Wait(bytes, size, true);
        const long block = pcm_offset_known_ ? -1 : VorbisPacketBlockSize(setup_.modes, shape_, bytes, size);
        if (block < 0) return;
        if (last_block_ != -1) first_samples_ += (last_block_ + block) >> 2;
        last_block_ = block;
    }
    void Wait(const unsigned char* bytes, std::uint64_t size, bool ends) {
        if (waiting_ == waiting_packets_.size()) return;
        WaitingPacket& waiting = waiting_packets_[waiting_++];
        waiting.size = static_cast<unsigned char>(size);
        waiting.ends = ends;
        std::copy(bytes, bytes + size, waiting.bytes);
    }
    void SetupRead() {
        setup_read_ = true;
        for (std::size_t i = 0; i < waiting_; ++i) {
            const WaitingPacket& waiting = waiting_packets_[i];
            if (waiting.ends) {
                AudioPacketEnds(waiting.bytes, waiting.size);
            } else {
                AudioPacket(waiting.bytes, waiting.size);
            }
        }
        waiting_ = 0;
    }

    // A buffer that grows to take a page may hold its old block and the new one at once for a
    // moment: libogg's stream (OggStreamMove), or the open file's page buffer (OggSyncMove).
    // After the headers, that moment may come while the library holds everything it takes for
    // the link: a page read through, sought to, or taken by a seek's working stream beside the
    // library's own. While the headers are read (the pages up to the one the setup header ends
    // on, which the library's open takes first), it holds only the headers read by then: the
    // comment header is read once its page is taken in, the setup header last.
    void Moved(std::uint64_t moved) {
        if (moved == 0) return;
        if (headers_ < 3) {
            const std::uint64_t held = VorbisHeaderReadingStart() + (headers_ >= 2 ? comment_reading_.Memory() : 0) +
                                       OggStreamGrowth(walk_.StreamFill());
            header_move_peak_ = std::max(header_move_peak_, held + moved);
        } else {
            moved_ = std::max(moved_, moved);
        }
    }

    // The page buffer holds each page whole once it is read, and grows only for a page within
    // a read (2 KiB) of filling it: after the pages read with the headers, only for one of
    // nearly their size or more (see Memory).
    void PageRead(std::uint64_t bytes) {
        if (headers_ < 3) {
            header_page_ = std::max(header_page_, bytes);
            Moved(OggSyncMove(bytes));
        } else {
            data_page_ = std::max(data_page_, bytes);
        }
    }

    // (While the comment header comes, libogg's stream is held to hold it whole.)
    bool WithinLinkHeap() const {
        VorbisLinkMemory memory = Memory();
        if (headers_ < 2) {
            const std::uint64_t declared = comment_reading_.Declared();
            memory.stream = std::max(memory.stream, OggStreamGrowth({declared, declared / 255 + 1, 0, 0}));
        }
        return memory.kept + memory.decoding + memory.stream + memory.moved <= kMostLinkHeap;
    }

    // Whether `page` is one of the link's data, where the library's seek searches: after the
    // page its setup header ends on, or, where that is the stream's first page, after the page
    // that follows it (the library's reading of the headers takes in the first page after its
    // BOS pages, or the stream's next page). Called for each page in turn.
    bool DataPage(const ogg_page& page) {
        if (data_ != DataStart::kAfterThePageAfterTheFirst) return data_ == DataStart::kNow;
        if (ogg_page_bos(&page) == 0 || ogg_page_serialno(&page) == vorbis_serial_) data_ = DataStart::kNow;
        return false;
    }

    // The header reader of libvorbis, unless the check leaves the headers to the library's
    // open (see HeaderReading).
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
    void StartPair(const std::vector<unsigned char>& identification) {
        const auto length = static_cast<std::uint64_t>(identification.size());
        pair_.clear();
        for (int i = 0; i < 8; ++i) pair_.push_back(static_cast<unsigned char>(length >> (8 * i)));
        pair_.insert(pair_.end(), identification.begin(), identification.end());
    }

    void Init() {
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
        link_bytes_ = 0;
        data_ = DataStart::kNotYet;
        pcm_offset_known_ = false;
        first_samples_ = 0;
        last_block_ = -1;
        last_granule_ = -1;
        shape_ = {};
        identified_ = false;
        walk_ = {};
        identification_.clear();
        comment_reading_ = {};
        setup_packet_.clear();
        setup_ = {};
        setup_read_ = false;
        waiting_ = 0;
        mishandled_ = false;
        moved_ = 0;
        header_move_peak_ = 0;
        header_page_ = 0;
        data_page_ = 0;
    }
    void Clear() {
        if (ReadsHeaders()) {
            vorbis_comment_clear(&comment_);
            vorbis_info_clear(&info_);
        }
    }

    // An audio packet's first bytes, kept until the setup's modes are known.
    struct WaitingPacket {
        unsigned char bytes[2];
        unsigned char size;
        bool ends;  // it ends there (else it starts)
    };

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
    bool restartable_;  // a data page has a granule position of 0 or more, or starts a packet
    std::uint64_t link_bytes_;  // of all the link's pages
    // Whether the pages taken are the link's data (see DataPage).
    enum class DataStart { kNotYet, kAfterThePageAfterTheFirst, kNow };
    DataStart data_;
    // The link's first samples as the library's open finds them (see AudioPacketEnds): known
    // once a data page with a granule position has come; until then, the samples so far.
    bool pcm_offset_known_;
    std::int64_t first_samples_;
    long last_block_;            // the block size of the last audio packet counted; -1 before one
    std::int64_t last_granule_;  // of the Vorbis stream's last page so far
    VorbisStreamShape shape_;           // from the identification header
    bool identified_;                   // the library's reader reads that header
    VorbisPacketWalk walk_;              // the Vorbis stream's pages
    std::vector<unsigned char> identification_;
    VorbisCommentReading comment_reading_;
    std::vector<unsigned char> setup_packet_;  // until it is read
    SetupFacts setup_;                   // the setup header's (no modes where it was not read)
    bool setup_read_;                    // the setup header came out
    // (At most one page's packets wait, each starting and ending there: those after the setup
    // header on its last page.)
    std::array<WaitingPacket, 2 * 255> waiting_packets_;
    std::size_t waiting_;
    bool mishandled_;  // an audio packet the library's seek would mishandle
    // The largest block a stream's growth leaves for a moment after the headers, and the most
    // held at such a moment while they are read (see StreamMoved).
    std::uint64_t moved_;
    std::uint64_t header_move_peak_;
    // The largest page taken while the headers were read, and after.
    std::uint64_t header_page_;
    std::uint64_t data_page_;
};

// The heap the library keeps for the headers of all of a file's links, with the most that one
// link's decoder and the file's libogg streams take besides, and the open file's own (its page
// buffer holds the largest page of those `pages` found): at most kMostFileHeap. One growing
// block at a time is left for a moment beside the rest (VorbisLinkMemory::moved).
class FileHeadersHeap {
public:
    bool Add(const VorbisLinkMemory& link, const OggPageReader& pages) {
        kept_ += link.kept;
        decoding_ = std::max(decoding_, link.decoding);
        stream_ = std::max(stream_, link.stream);
        moved_ = std::max(moved_, link.moved);
        largest_page_ = std::max(largest_page_, static_cast<std::uint64_t>(pages.LargestPage()));
        return Total() <= kMostFileHeap;
    }
    std::uint64_t Total() const {
        return VorbisOpenFileHeap(largest_page_) + kept_ + decoding_ + stream_ + moved_;
    }

private:
    std::uint64_t kept_ = 0;
    std::uint64_t decoding_ = 0;
    std::uint64_t stream_ = 0;
    std::uint64_t moved_ = 0;
    std::uint64_t largest_page_ = 0;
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

// The pages after the first link's headers (whose pages `link` took) to the end of the data,
// taken as that one link's (the library's open reads the headers itself).
bool OneLinksPagesDecodable(OggPageReader* pages, LinkHeaders* link, FileHeadersHeap* heap) {
    ogg_page page;
    long skipped = 0;
    while (pages->Next(&page, MaxBytesSkipped(true), &skipped)) {
        if (BytesSkippedBetweenPages(true, skipped)) return false;
        if (!link->Take(&page)) return false;
    }
    return link->SeekableLength() && heap->Add(link->Memory(), *pages) && pages->AtEnd();
}

// The walk over the pages from the source's position to the end of its data; a BOS page
// of a stream its link has not named, after the link's first pages, starts the next link.
// Each link's headers are checked as it ends, the first link's as soon as they are read: a
// source that is no Ogg stream is given up on when no page starts within
// kMaxBytesBeforePage bytes. The pages must follow each other with no bytes between them
// (see MaxBytesSkipped), and belong to streams that their link's first pages started.
bool LinksDecodable(OggPageReader* pages, RecentPackets* checked_pairs, FileHeadersHeap* heap) {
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
            if ((links > 1 && !link.Positioned()) || !link.SeekableLength()) return false;
            if (!heap->Add(link.Memory(), *pages)) return false;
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
    if (!link.SeekableLength() || !heap->Add(link.Memory(), *pages)) return false;
    // The library finds a chained stream's links by the serial numbers of its pages, and
    // when its search fails past the first link it keeps what it read of the later ones.
    return !damaged && pages->AtEnd();
}

// What the first link's check found.
enum class FirstLink {
    kRefused,     // its headers are incomplete or refused, or bytes lie between its pages
    kOneStream,   // its headers passed, and its first pages started one stream, `serial`
    kOtherwise,   // its headers passed; it starts more than one stream (or they end on a first page)
};

// The first link's pages from the source's position up to the page its setup header ends
// on, taken into `link` as the walk over every page takes them, with only the setup header's
// codebooks walked: where the library takes the stream as this one link, it reads the headers
// itself, and the walk goes on from there with the same `link`.
FirstLink CheckFirstLink(OggPageReader* pages, LinkHeaders* link, int* serial) {
    ogg_page page;
    long skipped = 0;
    bool page_seen = false;
    while (pages->Next(&page, MaxBytesSkipped(page_seen), &skipped)) {
        if (BytesSkippedBetweenPages(page_seen, skipped)) break;
        page_seen = true;
        const bool bos = ogg_page_bos(&page) != 0;
        // A BOS page of another stream after the first pages, before the headers are read,
        // ends the link with its headers unread.
        if (bos && !link->InFirstPages() && !link->Names(ogg_page_serialno(&page))) break;
        if (!link->Take(&page)) break;
        if (!link->HeadersRead()) continue;
        if (!link->Decodable()) break;
        *serial = ogg_page_serialno(&page);
        return !link->InFirstPages() && link->Names(*serial) && link->OneStream() ? FirstLink::kOneStream
                                                                                  : FirstLink::kOtherwise;
    }
    return FirstLink::kRefused;
}

}  // namespace

bool VorbisStreamDecodable(void* source, const OggVorbisCallbacks& callbacks, std::uint64_t* counted_heap) {
    if (callbacks.read == nullptr || callbacks.seek == nullptr || callbacks.tell == nullptr) return false;
    const long back = callbacks.tell(source);
    if (back < 0) return false;
    FileHeadersHeap heap;
    bool decodable = false;
    {
        OggPageReader pages(source, callbacks);
        LinkHeaders first(nullptr, HeaderReading::kCodebooksOnly);
        int first_serial = 0;
        const FirstLink found = CheckFirstLink(&pages, &first, &first_serial);
        // When the stream's last page belongs to the first link's one stream, the library
        // takes the stream as that one link: it reads no later link's headers, on opening or
        // reading (it skips the pages of serial numbers it does not know), so only the first
        // link's headers matter, and those passed; the library's open reads them, and fails
        // on an identification or comment header it refuses having taken no more than was
        // counted. Its seeks still read any page, and the walk goes on from the page the first
        // link's headers end on.
        int last_serial = 0;
        const bool one_link = found == FirstLink::kOneStream &&
                              OggLastPageSerial(source, callbacks, back, &last_serial) && last_serial == first_serial;
        if (one_link) {
            OggPageReader rest(source, callbacks);
            decodable = callbacks.seek(source, back + pages.Consumed(), SEEK_SET) == 0 &&
                        heap.Add({}, pages) && OneLinksPagesDecodable(&rest, &first, &heap);
        } else if (found != FirstLink::kRefused && callbacks.seek(source, back, SEEK_SET) == 0) {
            RecentPackets checked_pairs;
            OggPageReader all(source, callbacks);
            decodable = LinksDecodable(&all, &checked_pairs, &heap);
        }
    }
    if (callbacks.seek(source, back, SEEK_SET) != 0 || !decodable) return false;
    if (counted_heap != nullptr) *counted_heap = heap.Total();
    return true;
}

}  // namespace audio
