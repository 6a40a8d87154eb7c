#include "platform/audio/vorbis_bounded_source.h"

#include <cstdio>

namespace audio {
namespace {

const VorbisBoundedSource& Bounded(void* bounded) { return *static_cast<const VorbisBoundedSource*>(bounded); }

}  // namespace

bool BoundVorbisSource(void* source, const OggVorbisCallbacks& callbacks, VorbisBoundedSource* bounded) {
    if (callbacks.read == nullptr || callbacks.seek == nullptr || callbacks.tell == nullptr) return false;
    const long back = callbacks.tell(source);
    if (back < 0 || callbacks.seek(source, 0, SEEK_END) != 0) return false;
    const long end = callbacks.tell(source);
    if (callbacks.seek(source, back, SEEK_SET) != 0 || end < back) return false;
    *bounded = {source, callbacks, end};
    return true;
}

std::size_t VorbisBoundedRead(void* buffer, std::size_t size, std::size_t count, void* bounded) {
    const VorbisBoundedSource& s = Bounded(bounded);
    return s.callbacks.read(buffer, size, count, s.source);
}

int VorbisBoundedSeek(void* bounded, std::int64_t offset, int origin) {
    const VorbisBoundedSource& s = Bounded(bounded);
    std::int64_t base = 0;
    if (origin == SEEK_CUR) {
        base = s.callbacks.tell(s.source);
        if (base < 0) return -1;
    } else if (origin == SEEK_END) {
        base = s.end;
    } else if (origin != SEEK_SET) {
        return -1;
    }
    // (base is 0 to end, so neither bound overflows.)
    if (offset < -base || offset > s.end - base) return -1;
    return s.callbacks.seek(s.source, offset, origin);
}

long VorbisBoundedTell(void* bounded) {
    const VorbisBoundedSource& s = Bounded(bounded);
    return s.callbacks.tell(s.source);
}

int VorbisBoundedClose(void* bounded) {
    const VorbisBoundedSource& s = Bounded(bounded);
    return s.callbacks.close != nullptr ? s.callbacks.close(s.source) : 0;
}

}  // namespace audio
