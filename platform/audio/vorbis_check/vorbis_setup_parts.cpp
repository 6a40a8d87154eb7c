// The fields of a setup header's floors (types 0 and 1), residues (types 0, 1 and 2),
// mappings (type 0) and modes, read with libvorbis's checks.
#include "platform/audio/vorbis_check/vorbis_setup_parts.h"

#include <algorithm>

#include "platform/audio/vorbis_check/heap_block.h"

namespace audio {
namespace {

// The sizes of what the library allocates for each part as read (of its 64-bit builds):
// vorbis_info_floor0, vorbis_info_floor1, vorbis_info_residue0, vorbis_info_mapping0 and
// vorbis_info_mode.
constexpr std::uint64_t kFloor0Bytes = 112, kFloor1Bytes = 1120, kResidueBytes = 2848, kMappingBytes = 3208;
constexpr std::uint64_t kModeBytes = 16;
constexpr long kWindowTypes = 1;
constexpr int kMostFloor1Posts = 63;

// A floor 1's partitions, the class of each, and each class's dimensions.
struct Floor1Classes {
    long partitions = 0;
    long partition_class[32] = {};
    long class_dimensions[16] = {};
};

// A floor 1's partitions' classes, then each class's dimensions, subclasses and books (of
// `books`).
bool ReadFloor1Classes(PacketBits& bits, long books, Floor1Classes* classes) {
    classes->partitions = bits.Read(5);
    long most_class = -1;
    for (long j = 0; j < classes->partitions; ++j) {
        classes->partition_class[j] = bits.Read(4);
        if (classes->partition_class[j] < 0) return false;
        most_class = std::max(most_class, classes->partition_class[j]);
    }
    for (long j = 0; j < most_class + 1; ++j) {
        classes->class_dimensions[j] = bits.Read(3) + 1;
        const long subclasses = bits.Read(2);
        if (subclasses < 0) return false;
        const long master = subclasses != 0 ? bits.Read(8) : 0;
        if (master < 0 || master >= books) return false;
        for (long k = 0; k < (1L << subclasses); ++k) {
            const long book = bits.Read(8) - 1;
            if (book < -1 || book >= books) return false;
        }
    }
    return true;
}

// A floor 1's posts past its two ends (the dimensions of each partition's class, no more than
// 63 in all), none at one place with another; their count into `count`.
bool ReadFloor1Posts(PacketBits& bits, const Floor1Classes& classes, long range_bits, int* count) {
    long posts[kMostFloor1Posts + 2] = {0, 1L << range_bits};
    *count = 0;
    for (long j = 0, k = 0; j < classes.partitions; ++j) {
        *count += static_cast<int>(classes.class_dimensions[classes.partition_class[j]]);
        if (*count > kMostFloor1Posts) return false;
        for (; k < *count; ++k) {
            const long post = posts[k + 2] = bits.Read(static_cast<int>(range_bits));
            if (post < 0 || post >= (1L << range_bits)) return false;
        }
    }
    std::sort(posts, posts + *count + 2);
    return std::adjacent_find(posts, posts + *count + 2) == posts + *count + 2;
}

// A residue's partitions' cascades (3 bits, and 5 more where a flag says so): each one's
// stages into `residue`, and the second stages' books in all (one for each bit set) into
// `second_stage_books`.
bool ReadCascades(PacketBits& bits, ResidueNeeds* residue, long* second_stage_books) {
    for (long j = 0; j < residue->partitions; ++j) {
        long cascade = bits.Read(3);
        const long more = bits.Read(1);
        if (more < 0) return false;
        if (more != 0) {
            const long high = bits.Read(5);
            if (high < 0) return false;
            cascade |= high << 3;
        }
        // (A cascade read past the end is -1: the flag after it is too.)
        *second_stage_books += __builtin_popcountl(static_cast<unsigned long>(cascade));
        residue->stages[j] = static_cast<std::uint8_t>(BitsOf(cascade));
    }
    return true;
}

// The partitions' values of a group book's entries: partitions^dimensions of them, no more
// than its entries; 0 where there would be more.
std::uint64_t PartitionValues(long partitions, const BookShape& group_book) {
    std::uint64_t values = 1;
    for (long d = 0; d < group_book.dimensions; ++d) {
        values *= static_cast<std::uint64_t>(partitions);
        if (values > static_cast<std::uint64_t>(group_book.entries)) return 0;
    }
    return values;
}

// A mapping's coupling steps (their count less one in 8 bits), each a magnitude and an angle
// channel of the stream's `channels`, not one channel.
bool ReadCouplingSteps(PacketBits& bits, long channels) {
    const long steps = bits.Read(8) + 1;
    if (steps <= 0) return false;
    for (long i = 0; i < steps; ++i) {
        const long magnitude = bits.Read(BitsOf(channels - 1));
        const long angle = bits.Read(BitsOf(channels - 1));
        if (magnitude < 0 || angle < 0 || magnitude == angle || magnitude >= channels || angle >= channels) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ReadFloor0(PacketBits& bits, const std::vector<BookShape>& books, DecoderNeeds* needs, VorbisLinkMemory* memory) {
    memory->kept += HeapBlock(kFloor0Bytes);
    const long order = bits.Read(8);
    const long rate = bits.Read(16);
    const long bark_map = bits.Read(16);
    bits.Read(6);  // amplitude bits
    bits.Read(8);  // amplitude offset
    const long book_count = bits.Read(4) + 1;
    if (order < 1 || rate < 1 || bark_map < 1 || book_count < 1) return false;
    long widest = 0;
    for (long j = 0; j < book_count; ++j) {
        const long book = bits.Read(8);
        if (book < 0 || book >= static_cast<long>(books.size())) return false;
        if (!books[book].lookup || books[book].dimensions < 1) return false;
        widest = std::max(widest, books[book].dimensions);
    }
    // A packet's floor 0 keeps its curve's coefficients and a book's vector beyond them.
    needs->floors.push_back({0, 4 * static_cast<std::uint64_t>(order + widest + 1)});
    return true;
}

bool ReadFloor1(PacketBits& bits, const std::vector<BookShape>& books, DecoderNeeds* needs, VorbisLinkMemory* memory) {
    memory->kept += HeapBlock(kFloor1Bytes);
    Floor1Classes classes;
    if (!ReadFloor1Classes(bits, static_cast<long>(books.size()), &classes)) return false;
    bits.Read(2);  // multiplier
    const long range_bits = bits.Read(4);
    if (range_bits < 0) return false;
    int count = 0;
    if (!ReadFloor1Posts(bits, classes, range_bits, &count)) return false;
    // A packet's floor 1 keeps a value for each post and its two ends.
    needs->floors.push_back({1, 4 * static_cast<std::uint64_t>(count + 2)});
    return true;
}

bool ReadResidue(PacketBits& bits, long type, const std::vector<BookShape>& books, DecoderNeeds* needs,
                 VorbisLinkMemory* memory) {
    memory->kept += HeapBlock(kResidueBytes);
    ResidueNeeds residue;
    residue.type = type;
    residue.begin = bits.Read(24);
    residue.end = bits.Read(24);
    residue.grouping = bits.Read(24) + 1;
    residue.partitions = bits.Read(6) + 1;
    const long group_book = bits.Read(8);
    if (group_book < 0) return false;
    long second_stage_books = 0;
    if (!ReadCascades(bits, &residue, &second_stage_books)) return false;
    std::vector<long> second_stages;
    for (long j = 0; j < second_stage_books; ++j) {
        const long book = bits.Read(8);
        if (book < 0) return false;
        second_stages.push_back(book);
    }
    const long book_count = static_cast<long>(books.size());
    if (group_book >= book_count) return false;
    for (const long book : second_stages) {
        if (book >= book_count || !books[book].lookup) return false;
    }
    residue.dimensions = books[group_book].dimensions;
    if (residue.dimensions < 1) return false;
    residue.partition_values = PartitionValues(residue.partitions, books[group_book]);
    if (residue.partition_values == 0) return false;
    needs->residues.push_back(residue);
    return true;
}

bool ReadMapping(PacketBits& bits, long channels, DecoderNeeds* needs, VorbisLinkMemory* memory) {
    memory->kept += HeapBlock(kMappingBytes);
    long submaps = 1;
    const long has_submaps = bits.Read(1);
    if (has_submaps < 0) return false;
    if (has_submaps != 0) {
        submaps = bits.Read(4) + 1;
        if (submaps <= 0) return false;
    }
    const long coupled = bits.Read(1);
    if (coupled < 0) return false;
    if (coupled != 0 && !ReadCouplingSteps(bits, channels)) return false;
    if (bits.Read(2) != 0) return false;
    std::vector<Submap> mapping(static_cast<std::size_t>(submaps));
    if (submaps > 1) {
        for (long i = 0; i < channels; ++i) {
            const long submap = bits.Read(4);
            if (submap >= submaps || submap < 0) return false;
            ++mapping[static_cast<std::size_t>(submap)].channels;
        }
    } else {
        mapping[0].channels = channels;
    }
    for (Submap& submap : mapping) {
        bits.Read(8);  // time submap
        const long floor = bits.Read(8);
        if (floor >= static_cast<long>(needs->floors.size()) || floor < 0) return false;
        submap.residue = bits.Read(8);
        if (submap.residue >= static_cast<long>(needs->residues.size()) || submap.residue < 0) return false;
    }
    needs->mappings.push_back(std::move(mapping));
    return true;
}

bool ReadMode(PacketBits& bits, DecoderNeeds* needs, VorbisLinkMemory* memory) {
    memory->kept += HeapBlock(kModeBytes);
    const bool long_blocks = bits.Read(1) == 1;
    const long window = bits.Read(16);
    const long transform = bits.Read(16);
    const long mapping = bits.Read(8);
    if (window >= kWindowTypes || transform >= kWindowTypes || mapping >= static_cast<long>(needs->mappings.size()) ||
        mapping < 0) {
        return false;
    }
    needs->modes.push_back({long_blocks, mapping});
    return true;
}

}  // namespace audio
