#include "platform/audio/vorbis_check/ogg_page_reader.h"

#include <algorithm>
#include <cstdio>

namespace audio {

OggPageReader::OggPageReader(void* source, const OggVorbisCallbacks& callbacks)
    : source_(source), callbacks_(callbacks) {
    ogg_sync_init(&sync_);
}

OggPageReader::~OggPageReader() { ogg_sync_clear(&sync_); }

bool OggPageReader::Next(ogg_page* page, long max_skip, long* skipped) {
    *skipped = 0;
    while (true) {
        const long got = ogg_sync_pageseek(&sync_, page);
        consumed_ += got > 0 ? got : -got;
        if (got > 0) {
            largest_page_ = std::max(largest_page_, got);
            return true;
        }
        if (got < 0) {
            *skipped -= got;
            if (*skipped >= max_skip) return false;
            continue;
        }
        char* buffer = ogg_sync_buffer(&sync_, kReadBytes);
        if (buffer == nullptr) return false;
        const std::size_t read = callbacks_.read(buffer, 1, kReadBytes, source_);
        if (read > static_cast<std::size_t>(kReadBytes)) return false;
        if (read == 0) {
            at_end_ = true;
            return false;
        }
        ogg_sync_wrote(&sync_, static_cast<long>(read));
    }
}

namespace {

// The library's open of a seekable stream reads its last 64 KiB (and earlier 64 KiB pieces
// only when those hold no page) and takes the last page found in it as the stream's end.
constexpr long kEndPieceBytes = 65536;

}  // namespace

bool OggLastPageSerial(void* source, const OggVorbisCallbacks& callbacks, long start, int* serial) {
    if (callbacks.seek(source, 0, SEEK_END) != 0) return false;
    const long end = callbacks.tell(source);
    if (end < 0) return false;
    long begin = end - kEndPieceBytes;
    if (begin < start) {
        if (start != 0) return false;
        begin = 0;
    }
    if (callbacks.seek(source, begin, SEEK_SET) != 0) return false;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    const long wanted = end - begin;
    char* const piece = ogg_sync_buffer(&sync, wanted);
    long held = 0;
    while (piece != nullptr && held < wanted) {
        const std::size_t read = callbacks.read(piece + held, 1, static_cast<std::size_t>(wanted - held), source);
        if (read == 0 || read > static_cast<std::size_t>(wanted - held)) break;
        held += static_cast<long>(read);
    }
    if (piece != nullptr) ogg_sync_wrote(&sync, held);
    ogg_page page;
    bool found = false;
    for (long got; (got = ogg_sync_pageseek(&sync, &page)) != 0;) {
        if (got > 0) {
            *serial = ogg_page_serialno(&page);
            found = true;
        }
    }
    ogg_sync_clear(&sync);
    return found;
}

}  // namespace audio
