// The check of a Vorbis stream's header packets made before libvorbis decodes the stream.
// The library takes into its setup a codebook of dimension 0, by which a residue decode
// then divides; and when the decoder cannot be set up from the headers (a codebook whose
// code lengths make no prefix code), the first read fails but leaves a half-built setup
// that the next read or seek uses and crashes on.
#pragma once

#include <cstdint>

#include "platform/vorbis_file.h"

namespace audio {

// Reads the three header packets of the first Vorbis stream of the link that starts at
// `link_start` in `source`; true when no codebook of the setup header has a dimension of
// 0 and a decoder can be set up from the three (the library's own set-up, tried on a
// record of its own). False as well when the headers cannot be read whole. The source is
// put back where it was; false when it cannot be (or the callbacks have no seek or tell).
bool VorbisSetupDecodable(void* source, const OggVorbisCallbacks& callbacks, std::int64_t link_start);

}  // namespace audio
