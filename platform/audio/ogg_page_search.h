// Ogg pages found as libogg's page search finds them: a page is taken where "OggS" starts a
// page whose header, segment table and body are all there and whose checksum holds (with
// the platform's own checksum); anywhere else the search goes on at the next 'O' after the
// place it tried. No version byte is looked at here. Used by the check made before
// libvorbisfile opens a stream, which must see the pages the library will see.
#pragma once

#include <ogg/ogg.h>

#include <cstddef>
#include <vector>

#include "platform/vorbis_file.h"

namespace audio {

// What the search makes of the `bytes` bytes at `data`: a page of that many bytes starts
// there (> 0); more bytes are needed to tell (0); or that many bytes are to be skipped,
// negated (< 0): up to the next 'O' after the first byte, or all of them.
long OggPageSeek(const unsigned char* data, std::size_t bytes);

// The pages of a source from its position on, read 4 KiB at a time.
class OggPageReader {
public:
    OggPageReader(void* source, const OggVorbisCallbacks& callbacks) : source_(source), callbacks_(callbacks) {}

    // The next page, in `page` (pointing into the reader, good until the next call), and the
    // bytes skipped before it, in `skipped`; false at the end of the data, on a read error,
    // or once `max_skip` bytes or more were skipped with no page.
    bool Next(ogg_page* page, long max_skip, long* skipped);

private:
    void* source_;
    OggVorbisCallbacks callbacks_;
    std::vector<unsigned char> buffer_;
    std::size_t begin_ = 0;  // the first byte not yet searched or handed out
    std::size_t end_ = 0;    // the end of the bytes read
};

// The serial number of the last page that starts in the source's last 64 KiB, found as the
// library's open of a seekable stream finds the stream's end: the piece is searched
// forwards from its start to the end of the data. False when no page is found there (the
// library then reads earlier pieces), when the source cannot be read, and when the piece
// would start before `start` (anywhere but at 0). The source is left at the end
// of what was read.
bool OggLastPageSerial(void* source, const OggVorbisCallbacks& callbacks, long start, int* serial);

}  // namespace audio
