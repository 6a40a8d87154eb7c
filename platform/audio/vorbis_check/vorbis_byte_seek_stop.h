// Where libvorbisfile's byte seek (ov_raw_seek) stops taking pages. It takes the pages of
// the link's Vorbis stream one at a time into its working stream and the file's own, takes
// every packet out of the working stream that a page completes, and reads the next page only
// where, with the packets out, the last one it took gave no block size (vorbis_packet_blocksize
// refused it: a packet of no bytes, one with its type bit set, one too short for its mode or
// of a mode the setup does not have) and none had a granule position. It ignores pages of
// other streams, but a BOS page of another stream clears the working stream for good: from
// there the seek takes every page of the link's stream into the file's own stream, to the
// end of the link, with no packet taken out.
#pragma once

#include <ogg/ogg.h>

#include <cstdint>

#include "platform/audio/vorbis_check/vorbis_audio_packets.h"

namespace audio {

// Whether a byte seek that lands on `page` (a data page of the link's Vorbis stream, whose
// setup has `modes` and whose shape is `shape`) stops there: libogg drops the end of the
// packet the page continues, and the last packet of the page's own that ends on it has a
// granule position (it ends the page's last packet, and the page has one) or is one that
// vorbis_packet_blocksize takes. A seek that reads on to the page from an earlier one stops
// there too, unless the page came out of sequence: libogg then gives a gap first, and the
// seek reads the next page before it takes the page's packets out. (ov_raw_seek's loop,
// libvorbisfile 1.3.7, lib/vorbisfile.c 1296-1365.)
bool ByteSeekStopsAt(const ogg_page& page, const VorbisModes& modes, const VorbisStreamShape& shape);

}  // namespace audio
