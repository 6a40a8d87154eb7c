// The most heap libvorbisfile holds at once, measured as an allocator that copies each block
// it grows would hold it, while it opens a file in memory with no check before it and seeks by
// frame.
#pragma once

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "tests/sound/ogg_fixture.h"
#include "tests/support/heap_in_use.h"

namespace sound_test {

// The peak while the library opens `file`, seeks to each frame `targets` gives for the open
// file (a function of the OggVorbis_File) and reads a little after each; nullopt when the open
// fails.
template <typename Targets>
std::optional<std::uint64_t> LibraryPeakOfSeeks(const Bytes& file, Targets targets) {
    OggMemorySource source{&file, 0};
    const ov_callbacks callbacks{&OggMemoryRead, &OggMemorySeek, nullptr, &OggMemoryTell};
    std::vector<char> pcm(4096);
    ResetHeapPeak();
    auto* vorbis_file = new OggVorbis_File;
    if (ov_open_callbacks(&source, vorbis_file, nullptr, 0, callbacks) != 0) {
        delete vorbis_file;
        return std::nullopt;
    }
    for (const std::int64_t target : targets(vorbis_file)) {
        if (ov_pcm_seek(vorbis_file, target) != 0) continue;
        int section = 0;
        for (int reads = 0; reads < 2; ++reads) ov_read(vorbis_file, pcm.data(), static_cast<int>(pcm.size()), 0, 2, 1, &section);
    }
    const std::int64_t peak = HeapPeakSinceReset();
    ov_clear(vorbis_file);
    delete vorbis_file;
    return static_cast<std::uint64_t>(peak);
}

}  // namespace sound_test
