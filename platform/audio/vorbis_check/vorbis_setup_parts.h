// A setup header's floors, residues, mappings and modes, one reader each, as libvorbis's
// floor0_unpack, floor1_unpack, res0_unpack, mapping0_unpack and its reading of the modes
// (_vorbis_unpack_books) read them: each reads one part's fields past its type, with the
// library's checks (false where the library refuses it), counts into `memory` the heap the
// library keeps for the part as read, and adds to `needs` what the decoder's heap needs of it.
#pragma once

#include <vector>

#include "platform/audio/vorbis_check/vorbis_codebook_reading.h"
#include "platform/audio/vorbis_check/vorbis_decoder_heap.h"
#include "platform/audio/vorbis_check/vorbis_header_memory.h"
#include "platform/audio/vorbis_check/vorbis_packet_bits.h"

namespace audio {

bool ReadFloor0(PacketBits& bits, const std::vector<BookShape>& books, DecoderNeeds* needs, VorbisLinkMemory* memory);
bool ReadFloor1(PacketBits& bits, const std::vector<BookShape>& books, DecoderNeeds* needs, VorbisLinkMemory* memory);
// A residue of `type` (0, 1 or 2).
bool ReadResidue(PacketBits& bits, long type, const std::vector<BookShape>& books, DecoderNeeds* needs,
                 VorbisLinkMemory* memory);
// A mapping for a stream of `channels`, of the floors and residues in `needs`.
bool ReadMapping(PacketBits& bits, long channels, DecoderNeeds* needs, VorbisLinkMemory* memory);
// A mode (its block flag first), of the mappings in `needs`.
bool ReadMode(PacketBits& bits, DecoderNeeds* needs, VorbisLinkMemory* memory);

}  // namespace audio
