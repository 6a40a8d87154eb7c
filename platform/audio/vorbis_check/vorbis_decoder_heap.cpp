// The decoder's allocations, counted one by one as libvorbis's vorbis_synthesis_init (through
// _vds_shared_init), the floors' and residues' look functions and the block's storage
// (_vorbis_block_alloc) make them.
#include "platform/audio/vorbis_check/vorbis_decoder_heap.h"

#include <algorithm>

#include "platform/audio/vorbis_check/heap_block.h"

namespace audio {
namespace {

// The sizes of the library's decoder records (of its 64-bit builds): its private state
// (private_state), an MDCT's look-up (mdct_lookup), and the floors' and residues' looks.
constexpr std::uint64_t kDecoderStateBytes = 232, kTransformBytes = 32;
constexpr std::uint64_t kFloor0LookBytes = 48, kFloor1LookBytes = 1328, kResidueLookBytes = 80;

// libvorbis's block storage hands out multiples of 8 bytes.
constexpr std::uint64_t Align8(std::uint64_t bytes) { return (bytes + 7) / 8 * 8; }

// The decoder's state, its transforms and its PCM buffers: the state; a table of transforms
// for each block size (8 bytes), each with its MDCT look-up and that look-up's bit reversal (n
// bytes for a block of n samples) and trigonometry (5n bytes); the tables of the channels' PCM
// and of what a read returns (8 bytes a channel), and each channel's PCM (4 bytes for each
// sample of a long block).
std::uint64_t StateHeap(const VorbisStreamShape& shape) {
    const auto channels = static_cast<std::uint64_t>(shape.channels);
    const auto short_block = static_cast<std::uint64_t>(shape.short_block);
    const auto long_block = static_cast<std::uint64_t>(shape.long_block);
    const std::uint64_t transforms = 2 * HeapBlock(8) + 2 * HeapBlock(kTransformBytes) + HeapBlock(short_block) +
                                     HeapBlock(5 * short_block) + HeapBlock(long_block) + HeapBlock(5 * long_block);
    const std::uint64_t pcm = 2 * HeapBlock(8 * channels) + channels * HeapBlock(4 * long_block);
    return HeapBlock(kDecoderStateBytes) + transforms + pcm;
}

// A floor's look: type 1's whole; type 0's, with its table of two linear maps (16 bytes) and
// the map of each block size (4 bytes for each of half its samples and one more).
std::uint64_t FloorLookHeap(const FloorNeeds& floor, const VorbisStreamShape& shape) {
    if (floor.type != 0) return HeapBlock(kFloor1LookBytes);
    const auto short_block = static_cast<std::uint64_t>(shape.short_block);
    const auto long_block = static_cast<std::uint64_t>(shape.long_block);
    return HeapBlock(kFloor0LookBytes) + HeapBlock(16) + HeapBlock(4 * (short_block / 2 + 1)) +
           HeapBlock(4 * (long_block / 2 + 1));
}

// A residue's look, with its table of the partitions' books (8 bytes a partition), the
// books of each partition that has stages (8 bytes a stage), and its decode map: a table of
// its group book's partition values (8 bytes each), and 4 bytes for each dimension of each.
std::uint64_t ResidueLookHeap(const ResidueNeeds& residue) {
    std::uint64_t stages = 0;
    for (long j = 0; j < residue.partitions; ++j) {
        if (residue.stages[j] > 0) stages += HeapBlock(8 * static_cast<std::uint64_t>(residue.stages[j]));
    }
    return HeapBlock(kResidueLookBytes) + HeapBlock(8 * static_cast<std::uint64_t>(residue.partitions)) + stages +
           HeapBlock(8 * residue.partition_values) +
           residue.partition_values * HeapBlock(4 * static_cast<std::uint64_t>(residue.dimensions));
}

// The partition words a packet of `block` samples takes of the block's storage for the
// residues of a mapping's `submaps`, each channel's rounded up to 8 bytes as the storage hands
// them out (every channel taken to be one the residue decodes). The pieces it asks for are
// added to `pieces`, and the largest of them is kept in `largest`.
std::uint64_t PartitionWords(const DecoderNeeds& needs, const std::vector<Submap>& submaps, std::uint64_t block,
                             std::uint64_t* pieces, std::uint64_t* largest) {
    std::uint64_t words = 0;
    for (const Submap& submap : submaps) {
        const ResidueNeeds& residue = needs.residues[static_cast<std::size_t>(submap.residue)];
        const auto channels = static_cast<std::uint64_t>(submap.channels);
        const auto begin = static_cast<std::uint64_t>(residue.begin);
        const auto dimensions = static_cast<std::uint64_t>(residue.dimensions);
        // (Type 2 decodes the submap's channels interleaved, as one vector.)
        const std::uint64_t half = residue.type == 2 ? block * channels / 2 : block / 2;
        const std::uint64_t end = std::min(static_cast<std::uint64_t>(residue.end), half);
        if (end <= begin) continue;
        const std::uint64_t partitions = (end - begin) / static_cast<std::uint64_t>(residue.grouping);
        const std::uint64_t partition_words = Align8(8 * ((partitions + dimensions - 1) / dimensions));
        words += residue.type == 2 ? partition_words : channels * partition_words;
        *pieces += residue.type == 2 ? 1 : channels;
        *largest = std::max(*largest, partition_words);
    }
    return words;
}

// The most bytes a floor keeps for a channel while a packet decodes.
std::uint64_t FloorMemo(const DecoderNeeds& needs) {
    std::uint64_t memo = 0;
    for (const FloorNeeds& floor : needs.floors) memo = std::max(memo, floor.memo);
    return memo;
}

// The bytes a packet of `block` samples asks of the block's storage, beyond its PCM: each
// channel's floor (the largest floor's memo), and the partition words of its mapping's
// residues; the most of any mode of long blocks (`long_blocks`) or short, 0 where none has
// them. Into `allocations`, the most pieces of storage a packet asks for, and into `largest`,
// the largest piece of them.
std::uint64_t PacketExtras(const VorbisStreamShape& shape, const DecoderNeeds& needs, std::uint64_t block,
                           bool long_blocks, std::uint64_t* allocations, std::uint64_t* largest) {
    const auto channels = static_cast<std::uint64_t>(shape.channels);
    std::uint64_t most = 0;
    bool has_mode = false;
    for (const ModeNeeds& mode : needs.modes) {
        if (mode.long_blocks != long_blocks) continue;
        has_mode = true;
        std::uint64_t pieces = 1 + 2 * channels;  // the PCM's table and each channel's, and floor
        const std::uint64_t words =
            PartitionWords(needs, needs.mappings[static_cast<std::size_t>(mode.mapping)], block, &pieces, largest);
        most = std::max(most, words);
        *allocations = std::max(*allocations, pieces);
    }
    return has_mode ? channels * Align8(FloorMemo(needs)) + most : 0;
}

// The block's storage, which each packet's decode takes its PCM, floors' memos and
// residues' partition words from: one allocation, grown to what the largest packet so far
// took. A packet that needs more keeps the old one while it takes each piece it still
// needs as an allocation of its own (with a link of 16 bytes to free it by), and the
// pieces are made one allocation once it is decoded. Where the old storage held a packet
// of the block size at hand, its PCM fits and only the extras are taken anew; a long
// packet after short ones takes all its storage anew beside theirs. The pieces are made
// one by growing the last of them to the whole, which may take a copy: the whole and that
// piece at once. A packet of block size n takes 8 bytes a channel for its PCM's table and 4n
// for each channel's PCM, each piece rounded up to 8.
std::uint64_t BlockStorageHeap(const VorbisStreamShape& shape, const DecoderNeeds& needs) {
    const auto channels = static_cast<std::uint64_t>(shape.channels);
    const std::uint64_t sizes[2] = {static_cast<std::uint64_t>(shape.short_block),
                                    static_cast<std::uint64_t>(shape.long_block)};
    const std::uint64_t floor_memo = FloorMemo(needs);
    std::uint64_t extras[2] = {};
    std::uint64_t used[2] = {};  // 0 where no mode has the block size
    std::uint64_t allocations = 0;
    std::uint64_t most = 0;
    for (int flag = 0; flag < 2; ++flag) {
        const bool long_blocks = flag == 1;
        if (std::none_of(needs.modes.begin(), needs.modes.end(),
                         [&](const ModeNeeds& mode) { return mode.long_blocks == long_blocks; })) {
            continue;
        }
        std::uint64_t largest = std::max({Align8(8 * channels), Align8(4 * sizes[flag]), Align8(floor_memo)});
        extras[flag] = PacketExtras(shape, needs, sizes[flag], long_blocks, &allocations, &largest);
        used[flag] = Align8(8 * channels) + channels * Align8(4 * sizes[flag]) + extras[flag];
        most = std::max(most, used[flag] + largest);
    }
    if (sizes[0] == sizes[1]) {
        most = std::max(most, std::max(used[0], used[1]) + std::max(extras[0], extras[1]));
    } else {
        most = std::max({most, used[1] + std::max(used[0], extras[1]), used[0] + extras[0]});
    }
    // The storage at its largest, and each piece's allocation with its link.
    return HeapBlock(most) + allocations * (16 + HeapBlock(16));
}

}  // namespace

std::uint64_t VorbisDecoderHeap(const VorbisStreamShape& shape, const DecoderNeeds& needs) {
    // The state, and the tables of the floors' and residues' looks (8 bytes each).
    std::uint64_t heap = StateHeap(shape) + HeapBlock(8 * static_cast<std::uint64_t>(needs.floors.size())) +
                         HeapBlock(8 * static_cast<std::uint64_t>(needs.residues.size()));
    for (const FloorNeeds& floor : needs.floors) heap += FloorLookHeap(floor, shape);
    for (const ResidueNeeds& residue : needs.residues) heap += ResidueLookHeap(residue);
    return heap + BlockStorageHeap(shape, needs);
}

}  // namespace audio
