// The heap libvorbis's decoder takes for a link (vorbis_synthesis_init and the block it
// decodes into, vorbis_block_init and its storage), from the stream's shape and what the setup
// header's floors, residues, mappings and modes ask of it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/vorbis_check/vorbis_audio_packets.h"

namespace audio {

// What the decoder's heap needs of a floor: its type (its look) and the most bytes it keeps
// for a channel while a packet decodes (its memo, taken from the block's storage).
struct FloorNeeds {
    long type = 0;
    std::uint64_t memo = 0;
};

// What it needs of a residue: its type and bounds (the partition words a packet takes from
// the block's storage), and its partitions, each one's stages (the bits of its cascade) and
// its group book's dimensions (its look and decode map).
struct ResidueNeeds {
    long type = 0;
    long begin = 0;
    long end = 0;
    long grouping = 0;
    long partitions = 0;
    std::uint8_t stages[64] = {};
    long dimensions = 0;
    std::uint64_t partition_values = 0;  // partitions^dimensions, the entries of its decode map
};

// A mapping's submap: the residue it decodes with, and the channels it takes.
struct Submap {
    long residue = 0;
    long channels = 0;
};

// A mode: its block size (long or short) and its mapping.
struct ModeNeeds {
    bool long_blocks = false;
    long mapping = 0;
};

// What the decoder's heap needs of a setup header past its codebooks, in its order.
struct DecoderNeeds {
    std::vector<FloorNeeds> floors;
    std::vector<ResidueNeeds> residues;
    std::vector<std::vector<Submap>> mappings;
    std::vector<ModeNeeds> modes;
};

// The heap of a link's decoder while it is set up and decoding, for a stream of `shape`
// whose setup header asks `needs` of it: its state, transform tables, PCM buffers, floors'
// and residues' looks and the block's storage.
std::uint64_t VorbisDecoderHeap(const VorbisStreamShape& shape, const DecoderNeeds& needs);

}  // namespace audio
