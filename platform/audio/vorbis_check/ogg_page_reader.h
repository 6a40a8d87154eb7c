// The pages of an Ogg source found as libvorbisfile finds them: one after another from the
// source's position by libogg's page search, and the last page of the source's last 64 KiB,
// which the library's open takes as the stream's end.
#pragma once

#include <ogg/ogg.h>

#include "platform/vorbis_file.h"

namespace audio {

// The pages of a source from its position on, found by libogg's page search (the one the
// library's open uses) in reads of 4 KiB.
class OggPageReader {
public:
    OggPageReader(void* source, const OggVorbisCallbacks& callbacks);
    ~OggPageReader();
    OggPageReader(const OggPageReader&) = delete;
    OggPageReader& operator=(const OggPageReader&) = delete;

    // The next page, in `page` (pointing into the reader, good until the next call), and the
    // bytes skipped before it, in `skipped`; false at the end of the data, on a read error,
    // or once `max_skip` bytes or more were skipped with no page.
    bool Next(ogg_page* page, long max_skip, long* skipped);

    // Whether the last call to Next came to the end of the data (rather than a read error or
    // too many bytes skipped).
    bool AtEnd() const { return at_end_; }
    // The bytes from the source's position where the reader started to the end of the last
    // page found (or the bytes skipped after it).
    long Consumed() const { return consumed_; }
    // The bytes of the largest page found (header and body).
    long LargestPage() const { return largest_page_; }

private:
    static constexpr long kReadBytes = 4096;
    void* source_;
    OggVorbisCallbacks callbacks_;
    ogg_sync_state sync_;
    bool at_end_ = false;
    long consumed_ = 0;
    long largest_page_ = 0;
};

// The serial number of the last page that starts in the source's last 64 KiB, found as the
// library's open of a seekable stream finds the stream's end: the piece read whole, then
// searched forwards from its start by libogg's page search. False when no page is found
// there (the library then reads earlier pieces), when the source cannot be read, and when
// the piece would start before `start` (anywhere but at 0). The source is left at the end
// of what was read.
bool OggLastPageSerial(void* source, const OggVorbisCallbacks& callbacks, long start, int* serial);

}  // namespace audio
