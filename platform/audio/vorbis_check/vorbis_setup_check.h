// The check made before libvorbisfile opens an Ogg Vorbis stream.
#pragma once

#include <cstdint>

#include "platform/audio/vorbis_check/vorbis_check_bounds.h"
#include "platform/vorbis_file.h"

namespace audio {

// True where libvorbisfile can open the source, read it through and seek it by PCM frame
// (ov_pcm_seek, the platform reader's only seek) without crashing, hanging, or taking more
// than kMostLinkHeap for a link and kMostFileHeap for the file; the byte seeks (ov_raw_seek)
// the library makes inside its open and inside those seeks by frame are held with them. A
// byte seek made from outside the library is not held, wherever it lands (the engine never
// makes one): one to a header's page takes that header in again beside everything else, and
// one that meets a BOS page of another stream before a packet comes out (one to such a page,
// or one into a chained stream's link's last page, which reads on into the next link's BOS
// page) takes every page after it to the end of their link into the library's stream.
// The source is put back where it was; false where it cannot be, or where the callbacks have
// no seek or tell. Where true and `counted_heap` is given, the heap counted for the whole
// file (the figure held to kMostFileHeap) is put there.
//
// Refused, each rule with its reason where it is coded:
// - no page that starts within 64 KiB of the source's position (vorbis_setup_check.cpp);
// - bytes that are no page between two pages, or a read that fails (vorbis_setup_check.cpp);
// - a page of another version than 0 (LinkPageRules);
// - a BOS page of a stream that its link's first pages started already (LinkPageRules);
// - a link whose first pages start no Vorbis stream (VorbisLinkCheck);
// - in a stream not taken as one link, a page of a stream no first page of its link started
//   (vorbis_setup_check.cpp);
// - in a stream taken as one link, a BOS page of another stream that a byte seek into the
//   link's data may meet before it stops (ByteSeekStopsAt: after a data page of the link's
//   stream that ends no packet of its own, or whose last packet has no granule position and
//   is no audio packet the library gives a block size), and in a chained stream, a link whose
//   last page a byte seek may read on from into the next link's BOS page
//   (vorbis_setup_check.cpp);
// - a page out of sequence before the three header packets have ended (VorbisPacketWalk);
// - a setup header the library's reader refuses, and an identification or comment header it
//   refuses in a stream not taken as one link (HeaderPackets);
// - a codebook of dimension 0, one whose code lengths make no complete prefix code, and
//   codebooks past the bounds above (SetupDecodable, ReadVorbisSetup);
// - a link that makes the library take more than kMostLinkHeap (LinkHeap), a file more
//   than kMostFileHeap (vorbis_setup_check.cpp);
// - an audio packet the library's seek would mishandle (AudioPacketCheck);
// - a data page from which the library's seek could find no page to start (SeekStartingPoint);
// - a link of 64 KiB or more with no PCM length (LinkPcmLength);
// - a link between the first and the last of a chained stream with no granule position
//   after its headers (LinkPcmLength).
bool VorbisStreamDecodable(void* source, const OggVorbisCallbacks& callbacks, std::uint64_t* counted_heap = nullptr);

}  // namespace audio
