// A file read by the platform's reader in a child of the test, for files the check must
// refuse: had the reader opened one, its reads and seeks (as a stream sound's are) could crash
// the library or corrupt its heap, which ends the child other than by its exit.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/vorbis_file.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/support/child_under_x.h"

namespace sound_test {

// Where a pass of reads starts: where the last one stopped, or sought to the first frame, a
// quarter of the way, the middle, three quarters or the end of the stream (its frames as the
// reader counts them).
enum class ReadFrom { kWhereItIs, kStart, kQuarter, kMiddle, kThreeQuarters, kEnd };

// A pass: a seek, then reads of 4 KiB until the end, a read that fails other than at a gap,
// or `most_reads` reads.
struct ReadPass {
    ReadFrom from;
    int most_reads;
};

// In a child, with the exit-time checks: the platform's reader opens `file` from memory (the
// check first), through `callbacks` over an OggMemorySource, and, where it opens, makes each
// pass in turn (reading on whatever a seek gave) and closes. The child's status as waitpid
// gives it: exit `opened_exit` where the reader opened and the passes ended, 0 where it did
// not open.
inline int ReadInAChild(const Bytes& file, std::initializer_list<ReadPass> passes, int opened_exit,
                        const OggVorbisCallbacks& callbacks = kOggMemoryCallbacks) {
    const std::vector<ReadPass> steps(passes);
    return RunInChild([&] {
        OggMemorySource source{&file, 0};
        OggVorbisReader* reader = OggVorbisOpen(&source, callbacks);
        if (reader == nullptr) return 0;
        const std::int64_t total = OggVorbisPcmTotal(reader, -1);
        std::vector<char> pcm(4096);
        for (const ReadPass& pass : steps) {
            if (pass.from != ReadFrom::kWhereItIs) {
                const int quarters = static_cast<int>(pass.from) - static_cast<int>(ReadFrom::kStart);
                OggVorbisPcmSeek(reader, total * quarters / 4);
            }
            for (int reads = 0; reads < pass.most_reads; ++reads) {
                int link = 0;
                const long got = OggVorbisRead(reader, pcm.data(), static_cast<int>(pcm.size()), &link);
                if (got == 0 || (got < 0 && got != kOggVorbisHole)) break;
            }
        }
        OggVorbisClose(reader);
        return opened_exit;
    }, kChildWithExitChecks);
}

}  // namespace sound_test
