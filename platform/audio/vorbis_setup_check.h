// The check of an Ogg Vorbis stream's pages and header packets made before libvorbis opens
// the stream. The library takes into its setup a codebook of dimension 0, by which a residue
// decode then divides (and, where the book has a lookup table of type 1, on which the
// library can loop for ever); when the decoder cannot be set up from the headers (a
// codebook whose code lengths make no prefix code), the first read fails but leaves a
// half-built setup that the next read or seek uses and crashes on; and when its search for
// the links of a chained stream fails past the first link (on a later link it cannot place,
// or on a link between the first and the last with no granule position after its headers),
// the open fails but keeps the headers it read.
#pragma once

#include "platform/vorbis_file.h"

namespace audio {

// Reads the first link's pages up to the page its setup header ends on, then the source's
// last 64 KiB, as the library's open does. When the first link starts one stream and the
// last page found there is of that stream, the library takes the source as that one link
// and never reads another link's headers: true when the first link's setup header has no
// codebook of dimension 0 and no codebook whose used entries' code lengths make no complete
// prefix code (the sum of 2^-length over them other than 1; one used entry only where its
// length is 1; none at all is taken). The library's open reads that link's headers itself,
// and refuses the ones it cannot read without keeping anything. Otherwise it reads every
// page of `source` from its position to the end of its data, once. True when each link (a
// group of first, BOS, pages and the pages after them; a BOS page of a stream the link did
// not start begins the next) has a Vorbis stream whose three header packets libvorbis's
// header reader reads whole, with the setup header's codebooks as above; when, past the
// first link, no bytes between pages are skipped and every page belongs to a stream that
// its link's first pages started; and when each link between the first and the last has a
// page of its Vorbis stream, after the page its setup header ends on, whose granule
// position is not -1. Until the first link's headers are read, each page must start within
// 64 KiB of the last, as the library asks, so a source that is no Ogg stream is not read to
// its end. The source is put back where it was; false when it cannot be (or the callbacks
// have no seek or tell).
bool VorbisStreamDecodable(void* source, const OggVorbisCallbacks& callbacks);

}  // namespace audio
