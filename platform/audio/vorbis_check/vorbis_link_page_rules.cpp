/*
 * Refuses pages of a version other than 0. Keeps the serials of the link's leading BOS pages
 * sorted, so that a repeated one is refused and Names can binary-search them.
 */
#include "platform/audio/vorbis_check/vorbis_link_page_rules.h"

#include <algorithm>

namespace audio {

bool LinkPageRules::Take(const ogg_page& page) {
    if (ogg_page_version(&page) != 0) return false;
    const int serial = ogg_page_serialno(&page);
    const bool bos = ogg_page_bos(&page) != 0;
    if (bos && first_pages_ && Names(serial)) return false;
    if (bos && first_pages_) {
        serials_.insert(std::upper_bound(serials_.begin(), serials_.end(), serial), serial);
    } else {
        // A non-BOS page ends the first pages for good; BOS pages after it are not recorded.
        first_pages_ = false;
    }
    return true;
}

bool LinkPageRules::Names(int serial) const { return std::binary_search(serials_.begin(), serials_.end(), serial); }

}  // namespace audio
