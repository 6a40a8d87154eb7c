// A setup header read field by field (bits packed least significant first), as libvorbis's
// header reader reads it (lib/info.c and the unpack functions of codebook.c, floor0.c,
// floor1.c, res0.c and mapping0.c), with the same checks, so that a header this walk passes
// is one the library reads, and the memory the library then takes for it counted.
//
// What is counted, allocation by allocation (B(n), HeapBlock(n): n bytes rounded up to 16, plus 16):
//   header reading, kept until the file is closed:
//     codec setup          B(5784)
//     each floor           B(112) type 0, B(1120) type 1
//     each residue         B(2848)
//     each mapping         B(3208)
//     each mode            B(16)
//   decoding (while the link is decoded; block sizes s and l, c channels):
//     state B(232) + 2 B(8) + 2 B(32); for n in s, l: B(n) + B(5n) (transform tables)
//     PCM 2 B(8c) + c B(4l)
//     B(8 floors) + B(8 residues)
//     each floor: type 1 B(1328); type 0 B(48) + B(16) + B(4 (s/2 + 1)) + B(4 (l/2 + 1))
//     each residue: B(80) + B(8 partitions) + B(8 stages) for each partition with stages
//                   + B(8 p) + p B(4 d) decode map, p = partitions^d of its group book
//     block storage (BlockStorage): a packet of block size n takes 8c + c 4n for its PCM,
//                   c floor memos and its mapping's residues' partition words (each piece
//                   rounded up to 8); at its largest, the storage of the largest packet and
//                   the pieces of a larger one (with a link of B(16) each), or the whole and
//                   its last piece while they are made one
#include "platform/audio/vorbis_header_memory.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/audio/heap_block.h"
#include "platform/audio/vorbis_codebook_reading.h"
#include "platform/audio/vorbis_packet_bits.h"

namespace audio {
namespace {

// libvorbis's block storage hands out multiples of 8 bytes.
constexpr std::uint64_t Align8(std::uint64_t bytes) { return (bytes + 7) / 8 * 8; }

// The library's limits on the setup's parts, and the sizes of what it allocates for them
// (of its 64-bit builds; the counts round each up).
constexpr long kTimeTypes = 1, kFloorTypes = 2, kResidueTypes = 3, kMappingTypes = 1, kWindowTypes = 1;
constexpr int kMostFloor1Posts = 63;
constexpr std::uint64_t kCodecSetupBytes = 5784;
constexpr std::uint64_t kFloor0Bytes = 112, kFloor1Bytes = 1120, kResidueBytes = 2848, kMappingBytes = 3208;
constexpr std::uint64_t kModeBytes = 16;
constexpr std::uint64_t kDecoderStateBytes = 232, kTransformBytes = 32;
constexpr std::uint64_t kFloor0LookBytes = 48, kFloor1LookBytes = 1328, kResidueLookBytes = 80;

// Floors, residues and mappings: each type's count, then each one's type (16 bits) and its
// fields; modes last, and the framing bit.
class SetupRest {
public:
    SetupRest(PacketBits& bits, const VorbisStreamShape& shape, const std::vector<BookShape>& books,
              VorbisLinkMemory* memory, VorbisModes* modes)
        : bits_(bits), shape_(shape), books_(books), memory_(memory), modes_(modes) {}

    bool Read() {
        const long times = bits_.Read(6) + 1;
        if (times <= 0) return false;
        for (long i = 0; i < times; ++i) {
            const long type = bits_.Read(16);
            if (type < 0 || type >= kTimeTypes) return false;
        }
        floors_ = bits_.Read(6) + 1;
        if (floors_ <= 0) return false;
        for (long i = 0; i < floors_; ++i) {
            const long type = bits_.Read(16);
            if (type < 0 || type >= kFloorTypes || !(type == 0 ? Floor0() : Floor1())) return false;
        }
        residues_ = bits_.Read(6) + 1;
        if (residues_ <= 0) return false;
        for (long i = 0; i < residues_; ++i) {
            const long type = bits_.Read(16);
            if (type < 0 || type >= kResidueTypes || !Residue(type)) return false;
        }
        maps_ = bits_.Read(6) + 1;
        if (maps_ <= 0) return false;
        for (long i = 0; i < maps_; ++i) {
            const long type = bits_.Read(16);
            if (type < 0 || type >= kMappingTypes || !Mapping()) return false;
        }
        const long modes = bits_.Read(6) + 1;
        if (modes <= 0) return false;
        *modes_ = {static_cast<int>(modes), 0};
        for (long i = 0; i < modes; ++i) {
            memory_->kept += HeapBlock(kModeBytes);
            const bool long_blocks = bits_.Read(1) == 1;
            if (long_blocks) modes_->long_blocks |= std::uint64_t{1} << i;
            const long window = bits_.Read(16);
            const long transform = bits_.Read(16);
            const long mapping = bits_.Read(8);
            if (window >= kWindowTypes || transform >= kWindowTypes || mapping >= maps_ || mapping < 0) return false;
            mode_mappings_[long_blocks ? 1 : 0].push_back(mapping);
        }
        if (bits_.Read(1) != 1) return false;
        Decoder();
        return true;
    }

private:
    bool Floor0() {
        memory_->kept += HeapBlock(kFloor0Bytes);
        const long order = bits_.Read(8);
        const long rate = bits_.Read(16);
        const long bark_map = bits_.Read(16);
        bits_.Read(6);  // amplitude bits
        bits_.Read(8);  // amplitude offset
        const long book_count = bits_.Read(4) + 1;
        if (order < 1 || rate < 1 || bark_map < 1 || book_count < 1) return false;
        long widest = 0;
        for (long j = 0; j < book_count; ++j) {
            const long book = bits_.Read(8);
            if (book < 0 || book >= static_cast<long>(books_.size())) return false;
            if (!books_[book].lookup || books_[book].dimensions < 1) return false;
            widest = std::max(widest, books_[book].dimensions);
        }
        memory_->decoding += HeapBlock(kFloor0LookBytes) + HeapBlock(16) + HeapBlock(4 * (static_cast<std::uint64_t>(shape_.short_block) / 2 + 1)) +
                             HeapBlock(4 * (static_cast<std::uint64_t>(shape_.long_block) / 2 + 1));
        floor_memo_ = std::max(floor_memo_, 4 * static_cast<std::uint64_t>(order + widest + 1));
        return true;
    }

    bool Floor1() {
        memory_->kept += HeapBlock(kFloor1Bytes);
        memory_->decoding += HeapBlock(kFloor1LookBytes);
        const long partitions = bits_.Read(5);
        long partition_class[32] = {};
        long class_dimensions[16] = {};
        long most_class = -1;
        for (long j = 0; j < partitions; ++j) {
            partition_class[j] = bits_.Read(4);
            if (partition_class[j] < 0) return false;
            most_class = std::max(most_class, partition_class[j]);
        }
        const long books = static_cast<long>(books_.size());
        for (long j = 0; j < most_class + 1; ++j) {
            class_dimensions[j] = bits_.Read(3) + 1;
            const long subclasses = bits_.Read(2);
            if (subclasses < 0) return false;
            const long master = subclasses != 0 ? bits_.Read(8) : 0;
            if (master < 0 || master >= books) return false;
            for (long k = 0; k < (1L << subclasses); ++k) {
                const long book = bits_.Read(8) - 1;
                if (book < -1 || book >= books) return false;
            }
        }
        bits_.Read(2);  // multiplier
        const long range_bits = bits_.Read(4);
        if (range_bits < 0) return false;
        long posts[kMostFloor1Posts + 2] = {0, 1L << range_bits};
        int count = 0;
        for (long j = 0, k = 0; j < partitions; ++j) {
            count += static_cast<int>(class_dimensions[partition_class[j]]);
            if (count > kMostFloor1Posts) return false;
            for (; k < count; ++k) {
                const long x = posts[k + 2] = bits_.Read(static_cast<int>(range_bits));
                if (x < 0 || x >= (1L << range_bits)) return false;
            }
        }
        // No two posts at one place.
        std::sort(posts, posts + count + 2);
        if (std::adjacent_find(posts, posts + count + 2) != posts + count + 2) return false;
        floor_memo_ = std::max(floor_memo_, 4 * static_cast<std::uint64_t>(count + 2));
        return true;
    }

    bool Residue(long type) {
        memory_->kept += HeapBlock(kResidueBytes);
        const long begin = bits_.Read(24);
        const long end = bits_.Read(24);
        const long grouping = bits_.Read(24) + 1;
        const long partitions = bits_.Read(6) + 1;
        const long group_book = bits_.Read(8);
        if (group_book < 0) return false;
        std::uint64_t stages_memory = 0;
        long second_stage_books = 0;
        for (long j = 0; j < partitions; ++j) {
            long cascade = bits_.Read(3);
            const long more = bits_.Read(1);
            if (more < 0) return false;
            if (more != 0) {
                const long high = bits_.Read(5);
                if (high < 0) return false;
                cascade |= high << 3;
            }
            // (A cascade read past the end is -1: the flag after it is too.)
            second_stage_books += __builtin_popcountl(static_cast<unsigned long>(cascade));
            const int stages = BitsOf(cascade);
            if (stages > 0) stages_memory += HeapBlock(8 * static_cast<std::uint64_t>(stages));
        }
        std::vector<long> second_stages;
        for (long j = 0; j < second_stage_books; ++j) {
            const long book = bits_.Read(8);
            if (book < 0) return false;
            second_stages.push_back(book);
        }
        const long books = static_cast<long>(books_.size());
        if (group_book >= books) return false;
        for (const long book : second_stages) {
            if (book >= books || !books_[book].lookup) return false;
        }
        // The partitions' values of the group book's entries: partitions^dimensions of them,
        // no more than its entries.
        const long dimensions = books_[group_book].dimensions;
        if (dimensions < 1) return false;
        std::uint64_t values = 1;
        for (long d = 0; d < dimensions; ++d) {
            values *= static_cast<std::uint64_t>(partitions);
            if (values > static_cast<std::uint64_t>(books_[group_book].entries)) return false;
        }
        memory_->decoding += HeapBlock(kResidueLookBytes) + HeapBlock(8 * static_cast<std::uint64_t>(partitions)) + stages_memory +
                             HeapBlock(8 * values) + values * HeapBlock(4 * static_cast<std::uint64_t>(dimensions));
        residues_read_.push_back({type, begin, end, grouping, dimensions});
        return true;
    }

    bool Mapping() {
        memory_->kept += HeapBlock(kMappingBytes);
        const long channels = shape_.channels;
        long submaps = 1;
        const long has_submaps = bits_.Read(1);
        if (has_submaps < 0) return false;
        if (has_submaps != 0) {
            submaps = bits_.Read(4) + 1;
            if (submaps <= 0) return false;
        }
        const long coupled = bits_.Read(1);
        if (coupled < 0) return false;
        if (coupled != 0) {
            const long steps = bits_.Read(8) + 1;
            if (steps <= 0) return false;
            for (long i = 0; i < steps; ++i) {
                const long magnitude = bits_.Read(BitsOf(channels - 1));
                const long angle = bits_.Read(BitsOf(channels - 1));
                if (magnitude < 0 || angle < 0 || magnitude == angle || magnitude >= channels || angle >= channels) {
                    return false;
                }
            }
        }
        if (bits_.Read(2) != 0) return false;
        std::vector<Submap> mapping(static_cast<std::size_t>(submaps));
        if (submaps > 1) {
            for (long i = 0; i < channels; ++i) {
                const long submap = bits_.Read(4);
                if (submap >= submaps || submap < 0) return false;
                ++mapping[static_cast<std::size_t>(submap)].channels;
            }
        } else {
            mapping[0].channels = channels;
        }
        for (long i = 0; i < submaps; ++i) {
            bits_.Read(8);  // time submap
            const long floor = bits_.Read(8);
            if (floor >= floors_ || floor < 0) return false;
            const long residue = bits_.Read(8);
            if (residue >= residues_ || residue < 0) return false;
            mapping[static_cast<std::size_t>(i)].residue = residue;
        }
        mappings_.push_back(std::move(mapping));
        return true;
    }

    // The bytes a packet of `block` samples asks of the block's storage, beyond its PCM: each
    // channel's floor (the largest floor's memo), and the partition words of its mapping's
    // residues, each rounded up to 8 bytes as the storage hands them out (every channel taken
    // to be one the residue decodes); the most of any mode of that block size, 0 where none has
    // it. Into `allocations`, the most pieces of storage a packet asks for, and into `largest`,
    // the largest piece of them.
    std::uint64_t PacketExtras(std::uint64_t block, int flag, std::uint64_t* allocations, std::uint64_t* largest) const {
        const auto c = static_cast<std::uint64_t>(shape_.channels);
        std::uint64_t most = 0;
        for (const long index : mode_mappings_[flag]) {
            std::uint64_t words = 0;
            std::uint64_t pieces = 1 + 2 * c;  // the PCM's table and each channel's, and floor
            for (const Submap& submap : mappings_[static_cast<std::size_t>(index)]) {
                const ResidueBounds& r = residues_read_[static_cast<std::size_t>(submap.residue)];
                const auto channels = static_cast<std::uint64_t>(submap.channels);
                // (Type 2 decodes the submap's channels interleaved, as one vector.)
                const std::uint64_t half = r.type == 2 ? block * channels / 2 : block / 2;
                const std::uint64_t end = std::min(static_cast<std::uint64_t>(r.end), half);
                if (end <= static_cast<std::uint64_t>(r.begin)) continue;
                const std::uint64_t partitions = (end - static_cast<std::uint64_t>(r.begin)) / static_cast<std::uint64_t>(r.grouping);
                const std::uint64_t partition_words =
                    Align8(8 * ((partitions + static_cast<std::uint64_t>(r.dimensions) - 1) / static_cast<std::uint64_t>(r.dimensions)));
                words += r.type == 2 ? partition_words : channels * partition_words;
                pieces += r.type == 2 ? 1 : channels;
                *largest = std::max(*largest, partition_words);
            }
            most = std::max(most, words);
            *allocations = std::max(*allocations, pieces);
        }
        return mode_mappings_[flag].empty() ? 0 : c * Align8(floor_memo_) + most;
    }

    // The decoder's state, transform tables, PCM buffers, tables of looks and block storage.
    void Decoder() {
        const auto c = static_cast<std::uint64_t>(shape_.channels);
        const auto s = static_cast<std::uint64_t>(shape_.short_block);
        const auto l = static_cast<std::uint64_t>(shape_.long_block);
        std::uint64_t& d = memory_->decoding;
        d += HeapBlock(kDecoderStateBytes) + 2 * HeapBlock(8) + 2 * HeapBlock(kTransformBytes) + HeapBlock(s) + HeapBlock(5 * s) + HeapBlock(l) + HeapBlock(5 * l);
        d += 2 * HeapBlock(8 * c) + c * HeapBlock(4 * l);
        d += HeapBlock(8 * static_cast<std::uint64_t>(floors_)) + HeapBlock(8 * static_cast<std::uint64_t>(residues_));
        d += BlockStorage();
    }

    // The block's storage, which each packet's decode takes its PCM, floors' memos and
    // residues' partition words from: one allocation, grown to what the largest packet so far
    // took. A packet that needs more keeps the old one while it takes each piece it still
    // needs as an allocation of its own (with a link of 16 bytes to free it by), and the
    // pieces are made one allocation once it is decoded. Where the old storage held a packet
    // of the block size at hand, its PCM fits and only the extras are taken anew; a long
    // packet after short ones takes all its storage anew beside theirs. The pieces are made
    // one by growing the last of them to the whole, which may take a copy: the whole and that
    // piece at once.
    std::uint64_t BlockStorage() const {
        const auto c = static_cast<std::uint64_t>(shape_.channels);
        const std::uint64_t sizes[2] = {static_cast<std::uint64_t>(shape_.short_block),
                                        static_cast<std::uint64_t>(shape_.long_block)};
        std::uint64_t extras[2] = {};
        std::uint64_t used[2] = {};  // 0 where no mode has the block size
        std::uint64_t allocations = 0;
        std::uint64_t most = 0;
        for (int flag = 0; flag < 2; ++flag) {
            if (mode_mappings_[flag].empty()) continue;
            std::uint64_t largest = std::max({Align8(8 * c), Align8(4 * sizes[flag]), Align8(floor_memo_)});
            extras[flag] = PacketExtras(sizes[flag], flag, &allocations, &largest);
            used[flag] = Align8(8 * c) + c * Align8(4 * sizes[flag]) + extras[flag];
            most = std::max(most, used[flag] + largest);
        }
        if (sizes[0] == sizes[1]) {
            most = std::max(most, std::max(used[0], used[1]) + std::max(extras[0], extras[1]));
        } else {
            most = std::max({most, used[1] + std::max(used[0], extras[1]), used[0] + extras[0]});
        }
        return HeapBlock(most) + allocations * (16 + HeapBlock(16));
    }

    PacketBits& bits_;
    const VorbisStreamShape& shape_;
    const std::vector<BookShape>& books_;
    VorbisLinkMemory* memory_;
    VorbisModes* modes_;
    long floors_ = 0;
    long residues_ = 0;
    long maps_ = 0;
    std::uint64_t floor_memo_ = 0;  // the most bytes a floor keeps for a channel while a packet decodes
    // What a packet's decode takes of the block's storage depends on: each residue's bounds,
    // each mapping's submaps, and the mappings of the modes of short (0) and long (1) blocks.
    struct ResidueBounds {
        long type, begin, end, grouping, dimensions;
    };
    struct Submap {
        long residue = 0;
        long channels = 0;
    };
    std::vector<ResidueBounds> residues_read_;
    std::vector<std::vector<Submap>> mappings_;
    std::vector<long> mode_mappings_[2];
};

bool IsHeader(const unsigned char* packet, long bytes, int type) {
    return bytes >= 7 && packet[0] == type && std::memcmp(packet + 1, "vorbis", 6) == 0;
}

}  // namespace

bool ReadVorbisIdentification(const unsigned char* packet, long bytes, VorbisStreamShape* shape) {
    if (!IsHeader(packet, bytes, 1)) return false;
    PacketBits bits(packet, bytes);
    bits.Skip(7 * 8);
    if (bits.Read(32) != 0) return false;  // version
    const long channels = bits.Read(8);
    const long rate = bits.Read(32);
    bits.Skip(3 * 32);  // bitrates
    const long short_bits = bits.Read(4);
    const long long_bits = bits.Read(4);
    if (short_bits < 0 || long_bits < 0) return false;
    const long short_block = 1L << short_bits, long_block = 1L << long_bits;
    if (rate < 1 || channels < 1 || short_block < 64 || long_block < short_block || long_block > 8192) return false;
    if (bits.Read(1) != 1) return false;
    *shape = {static_cast<int>(channels), short_block, long_block};
    return true;
}

SetupReading ReadVorbisSetup(const unsigned char* packet, long bytes, const VorbisStreamShape& shape,
                             const CodebookBounds& bounds, VorbisLinkMemory* memory, VorbisModes* modes) {
    if (!IsHeader(packet, bytes, 5)) return SetupReading::kUnreadable;
    PacketBits bits(packet, bytes);
    bits.Skip(7 * 8);
    VorbisLinkMemory read;
    read.kept += HeapBlock(kCodecSetupBytes);
    std::vector<BookShape> books;
    const SetupReading codebooks = ReadCodebooks(bits, bounds, &books, &read);
    if (codebooks != SetupReading::kRead) return codebooks;
    VorbisModes read_modes;
    if (!SetupRest(bits, shape, books, &read, &read_modes).Read()) return SetupReading::kUnreadable;
    if (modes != nullptr) *modes = read_modes;
    memory->kept += read.kept;
    memory->decoding += read.decoding;
    memory->stack = std::max(memory->stack, read.stack);
    return SetupReading::kRead;
}

std::uint64_t VorbisHeaderReadingStart() { return HeapBlock(kCodecSetupBytes); }

}  // namespace audio
