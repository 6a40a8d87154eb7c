#include "platform/audio/vorbis_check/vorbis_byte_seek_stop.h"

#include <algorithm>

namespace audio {

bool ByteSeekStopsAt(const ogg_page& page, const VorbisModes& modes, const VorbisStreamShape& shape) {
    const int segments = page.header[26];
    const unsigned char* const lacing = page.header + 27;
    int segment = 0;
    long offset = 0;
    if (ogg_page_continued(&page) != 0) {
        while (segment < segments) {
            offset += lacing[segment];
            if (lacing[segment++] < 255) break;
        }
    }
    // The last packet of the page's own that ends on it: where it starts, and its first
    // lacing value.
    long last_start = -1;
    int last_first_value = 0;
    long start = offset;
    int first_value = 0;
    bool starting = true;
    for (; segment < segments; ++segment) {
        if (starting) {
            start = offset;
            first_value = lacing[segment];
        }
        offset += lacing[segment];
        starting = lacing[segment] < 255;
        if (starting) {
            last_start = start;
            last_first_value = first_value;
        }
    }
    if (last_start < 0) return false;
    // libogg gives the page's granule position to the last packet that ends on it.
    if (ogg_page_granulepos(&page) != -1) return true;
    const auto size = static_cast<std::uint64_t>(std::min(last_first_value, 2));
    return VorbisPacketBlockSize(modes, shape, page.body + last_start, size) != -1;
}

}  // namespace audio
