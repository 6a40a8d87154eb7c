#include "platform/audio/vorbis_bounded_source.h"

#include <cstdio>

namespace audio {
namespace {

// Each call's budget, 16 MiB. A file the check passes reads less in one run: each byte a run
// reads is of a page that the library takes into a libogg stream and holds there beside the
// run's other pages until the run ends (a link's headers and its pages up to its first
// granule position, read by the open; the pages of one packet, by a read; the pages a byte
// seek takes before it stops), and the check holds what those streams take to a link's 16 MiB
// of heap. A seek's search, which takes no page in, reads on without seeking again through the
// pages of no more than 44,100 frames (some 300 KB in an encoder's file at its highest
// quality; a file whose packets average more than about 380 KB there could meet the budget,
// and its seek fail). A run cut at the budget leaves the library's streams holding at most
// 16 MiB of pages' bodies, which an allocator that copies a block to grow it holds twice for a
// moment: with what the check counted for the link besides, within a file's 64 MiB. (A stream
// keeps 12 bytes for each lacing value, one byte of a page's header: a run of pages of many
// lacing values and few bytes costs it up to some 18 times what it reads.)
constexpr std::uint64_t kOpenBudget = std::uint64_t{16} << 20;
constexpr std::uint64_t kReadBudget = std::uint64_t{16} << 20;
constexpr std::uint64_t kSeekBudget = std::uint64_t{16} << 20;

const VorbisBoundedSource& Bounded(void* bounded) { return *static_cast<const VorbisBoundedSource*>(bounded); }

}  // namespace

std::uint64_t VorbisCallBudget(VorbisCall call) {
    switch (call) {
        case VorbisCall::kOpen:
            return kOpenBudget;
        case VorbisCall::kRead:
            return kReadBudget;
        case VorbisCall::kSeek:
            return kSeekBudget;
    }
    return 0;
}

void StartVorbisCall(VorbisBoundedSource* bounded, VorbisCall call) {
    bounded->budget = VorbisCallBudget(call);
    bounded->run = 0;
    bounded->most_run = 0;
    bounded->cut = false;
}

bool BoundVorbisSource(void* source, const OggVorbisCallbacks& callbacks, VorbisBoundedSource* bounded) {
    if (callbacks.read == nullptr || callbacks.seek == nullptr || callbacks.tell == nullptr) return false;
    const long back = callbacks.tell(source);
    if (back < 0 || callbacks.seek(source, 0, SEEK_END) != 0) return false;
    const long end = callbacks.tell(source);
    if (callbacks.seek(source, back, SEEK_SET) != 0 || end < back) return false;
    *bounded = {source, callbacks, end};
    StartVorbisCall(bounded, VorbisCall::kOpen);
    return true;
}

std::size_t VorbisBoundedRead(void* buffer, std::size_t size, std::size_t count, void* bounded) {
    auto& s = *static_cast<VorbisBoundedSource*>(bounded);
    if (size == 0) return 0;
    const std::uint64_t left = s.cut || s.run >= s.budget ? 0 : s.budget - s.run;
    if (left / size < count) count = static_cast<std::size_t>(left / size);
    if (count == 0) {
        s.cut = true;
        return 0;
    }
    const std::size_t got = s.callbacks.read(buffer, size, count, s.source);
    s.run += static_cast<std::uint64_t>(got) * size;
    if (s.run > s.most_run) s.most_run = s.run;
    return got;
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
    const int answer = s.callbacks.seek(s.source, offset, origin);
    if (answer == 0) static_cast<VorbisBoundedSource*>(bounded)->run = 0;
    return answer;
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
