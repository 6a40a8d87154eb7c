// The library driven over the reader's bounded source (vorbis_bounded_source.h) as the reader
// drives it, each call begun as the reader begins it: what each kind of call read at most
// between two of the library's seeks, whether one was cut at its budget, and the most heap
// the library held at once (as an allocator that copies each block it grows would hold it).
// No check is made before the open.
#pragma once

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/audio/vorbis_bounded_source.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/support/heap_in_use.h"

namespace sound_test {

struct BoundedReads {
    bool opened = false;
    bool cut = false;  // a call passed its budget
    std::uint64_t open = 0, read = 0, seek = 0;  // the most read by one call of each kind
    std::uint64_t peak = 0;                      // the library's heap at its most
    std::int64_t frames = 0;                     // read through, from frame 0
    std::int64_t total = 0;                      // the frames the open found
};

// Opens `file`, reads it through (where `read_through`), then seeks by frame to `seeks` frames
// spread over it (and to each link's start), reading a little after each; stops at the first
// call cut short.
inline BoundedReads ReadThroughTheBound(const Bytes& file, int seeks, bool read_through = true) {
    BoundedReads got;
    OggMemorySource memory{&file, 0};
    audio::VorbisBoundedSource source;
    if (!audio::BoundVorbisSource(&memory, kOggMemoryCallbacks, &source)) return got;
    const ov_callbacks callbacks{&audio::VorbisBoundedRead, &audio::VorbisBoundedSeek, nullptr,
                                 &audio::VorbisBoundedTell};
    // Each call of the reader's: `call`, then `kind`'s figure widened by what it read.
    const auto call = [&](audio::VorbisCall kind, auto&& make) {
        audio::StartVorbisCall(&source, kind);
        const auto answer = make();
        std::uint64_t& most = kind == audio::VorbisCall::kOpen ? got.open
                              : kind == audio::VorbisCall::kRead ? got.read
                                                                 : got.seek;
        most = std::max(most, source.most_run);
        got.cut = got.cut || source.cut;
        return answer;
    };
    ResetHeapPeak();
    OggVorbis_File vorbis_file;
    const int opened =
        call(audio::VorbisCall::kOpen, [&] { return ov_open_callbacks(&source, &vorbis_file, nullptr, 0, callbacks); });
    // (An open cut short fails, as the reader fails it.)
    got.opened = opened == 0 && !got.cut;
    if (!got.opened) {
        got.peak = static_cast<std::uint64_t>(HeapPeakSinceReset());
        if (opened == 0) ov_clear(&vorbis_file);
        return got;
    }
    got.total = ov_pcm_total(&vorbis_file, -1);
    std::vector<char> pcm(4096);
    int section = 0;
    if (!got.cut && ov_streams(&vorbis_file) > 1) call(audio::VorbisCall::kSeek, [&] { return ov_pcm_seek(&vorbis_file, 0); });
    while (read_through && !got.cut) {
        const long bytes = call(audio::VorbisCall::kRead, [&] { return ov_read(&vorbis_file, pcm.data(), 4096, 0, 2, 1, &section); });
        if (bytes == 0 || (bytes < 0 && bytes != OV_HOLE)) break;
        if (bytes > 0) got.frames += bytes / (2 * ov_info(&vorbis_file, -1)->channels);
    }
    std::vector<std::int64_t> targets;
    std::int64_t link_start = 0;
    for (long link = 0; link < ov_streams(&vorbis_file); ++link) {
        targets.push_back(link_start);
        link_start += ov_pcm_total(&vorbis_file, static_cast<int>(link));
    }
    for (int n = 1; n <= seeks; ++n) targets.push_back(ov_pcm_total(&vorbis_file, -1) * n / (seeks + 1));
    for (const std::int64_t target : targets) {
        if (got.cut) break;
        if (call(audio::VorbisCall::kSeek, [&] { return ov_pcm_seek(&vorbis_file, target); }) != 0) continue;
        for (int reads = 0; reads < 2 && !got.cut; ++reads) {
            call(audio::VorbisCall::kRead, [&] { return ov_read(&vorbis_file, pcm.data(), 4096, 0, 2, 1, &section); });
        }
    }
    got.peak = static_cast<std::uint64_t>(HeapPeakSinceReset());
    ov_clear(&vorbis_file);
    return got;
}

}  // namespace sound_test
