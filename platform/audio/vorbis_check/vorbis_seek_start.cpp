/*
 * Reads lacing values to tell whether a page ends a packet of its own, and follows the link's data
 * pages to find where a seek could start.
 */
#include "platform/audio/vorbis_check/vorbis_seek_start.h"

namespace audio {

bool EndsAPacketOfItsOwn(const ogg_page& page) {
    const int segments = page.header[26];
    int segment = 0;
    // Skips the continued packet's run of 255s and the value that ends it: with lacing 255, 40, 10
    // the packet ends at 40, so 10 ends one of its own.
    if (ogg_page_continued(&page) != 0) {
        while (segment < segments && page.header[27 + segment] == 255) ++segment;
        ++segment;
    }
    for (; segment < segments; ++segment) {
        if (page.header[27 + segment] < 255) return true;
    }
    return false;
}

void SeekStartingPoint::PageTaken(const ogg_page& page, int vorbis_serial) {
    if (data_ == Data::kAfterThePageAfterTheFirst &&
        (ogg_page_bos(&page) == 0 || ogg_page_serialno(&page) == vorbis_serial)) {
        data_ = Data::kNow;
    }
}

bool SeekStartingPoint::TakeDataPage(const ogg_page& page, std::int64_t granule) {
    if (granule != -1 && !restartable_ && !EndsAPacketOfItsOwn(page)) return false;
    restartable_ = restartable_ || granule > -1 || ogg_page_continued(&page) == 0;
    return true;
}

}  // namespace audio
