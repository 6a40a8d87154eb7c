// The identification and setup headers read field by field as libvorbis's lib/info.c reads
// them (_vorbis_unpack_info, _vorbis_unpack_books), with the library's checks, so that a
// header read here is one the library reads: the setup header's codebooks, time-domain
// placeholders, floors, residues, mappings and modes one after another, each part by its own
// reader (vorbis_codebook_reading.h, vorbis_setup_parts.h), then the framing bit; and the
// decoder's heap for what they ask of it (vorbis_decoder_heap.h).
#include "platform/audio/vorbis_check/vorbis_header_memory.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/audio/vorbis_check/heap_block.h"
#include "platform/audio/vorbis_check/vorbis_codebook_reading.h"
#include "platform/audio/vorbis_check/vorbis_decoder_heap.h"
#include "platform/audio/vorbis_check/vorbis_packet_bits.h"
#include "platform/audio/vorbis_check/vorbis_setup_parts.h"

namespace audio {
namespace {

// The types the library knows of each part.
constexpr long kTimeTypes = 1, kFloorTypes = 2, kResidueTypes = 3, kMappingTypes = 1;

// The codec setup (codec_setup_info, of the library's 64-bit builds), allocated as the reading
// of a link's headers starts and kept until the file is closed.
constexpr std::uint64_t kCodecSetupBytes = 5784;

// Parts of one kind: their count (less one, in 6 bits), then each one's type (16 bits, below
// `types`) and its fields, read by `read_part(type)`; false where the library refuses one.
template <typename ReadPart>
bool ReadParts(PacketBits& bits, long types, ReadPart read_part) {
    const long count = bits.Read(6) + 1;
    if (count <= 0) return false;
    for (long i = 0; i < count; ++i) {
        const long type = bits.Read(16);
        if (type < 0 || type >= types || !read_part(type)) return false;
    }
    return true;
}

// The modes: their count (less one, in 6 bits), then each one.
bool ReadModes(PacketBits& bits, DecoderNeeds* needs, VorbisLinkMemory* memory) {
    const long count = bits.Read(6) + 1;
    if (count <= 0) return false;
    for (long i = 0; i < count; ++i) {
        if (!ReadMode(bits, needs, memory)) return false;
    }
    return true;
}

// The setup header past its codebooks: the time-domain placeholders (nothing but their
// types), floors, residues, mappings and modes, and the framing bit.
bool ReadSetupParts(PacketBits& bits, long channels, const std::vector<BookShape>& books, DecoderNeeds* needs,
                    VorbisLinkMemory* memory) {
    return ReadParts(bits, kTimeTypes, [](long) { return true; }) &&
           ReadParts(bits, kFloorTypes,
                     [&](long type) {
                         return type == 0 ? ReadFloor0(bits, books, needs, memory)
                                          : ReadFloor1(bits, books, needs, memory);
                     }) &&
           ReadParts(bits, kResidueTypes, [&](long type) { return ReadResidue(bits, type, books, needs, memory); }) &&
           ReadParts(bits, kMappingTypes, [&](long) { return ReadMapping(bits, channels, needs, memory); }) &&
           ReadModes(bits, needs, memory) && bits.Read(1) == 1;
}

// The modes as an audio packet's reading sees them.
VorbisModes ModesOf(const DecoderNeeds& needs) {
    VorbisModes modes;
    modes.count = static_cast<int>(needs.modes.size());
    for (std::size_t i = 0; i < needs.modes.size(); ++i) {
        if (needs.modes[i].long_blocks) modes.long_blocks |= std::uint64_t{1} << i;
    }
    return modes;
}

}  // namespace

bool ReadVorbisIdentification(const unsigned char* packet, long bytes, VorbisStreamShape* shape) {
    if (bytes < 0 || !IsVorbisHeader(packet, static_cast<std::size_t>(bytes), 1)) return false;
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
    if (bytes < 0 || !IsVorbisHeader(packet, static_cast<std::size_t>(bytes), 5)) return SetupReading::kUnreadable;
    PacketBits bits(packet, bytes);
    bits.Skip(7 * 8);
    VorbisLinkMemory read;
    read.kept += VorbisHeaderReadingStart();
    std::vector<BookShape> books;
    const SetupReading codebooks = ReadCodebooks(bits, bounds, &books, &read);
    if (codebooks != SetupReading::kRead) return codebooks;
    DecoderNeeds needs;
    if (!ReadSetupParts(bits, shape.channels, books, &needs, &read)) return SetupReading::kUnreadable;
    read.decoding += VorbisDecoderHeap(shape, needs);
    if (modes != nullptr) *modes = ModesOf(needs);
    memory->kept += read.kept;
    memory->decoding += read.decoding;
    memory->stack = std::max(memory->stack, read.stack);
    return SetupReading::kRead;
}

std::uint64_t VorbisHeaderReadingStart() { return HeapBlock(kCodecSetupBytes); }

bool IsVorbisHeader(const unsigned char* bytes, std::size_t size, int type) {
    return size >= 7 && bytes[0] == type && std::memcmp(bytes + 1, "vorbis", 6) == 0;
}

}  // namespace audio
