/*
 * Sums the block sizes of ending audio packets into the link's first samples until a data page's
 * granule position fixes them, then judges the seek.
 */
#include "platform/audio/vorbis_check/vorbis_pcm_length.h"

#include <algorithm>

namespace audio {

void LinkPcmLength::VorbisPage(std::int64_t granule, bool data) {
    last_granule_ = granule;
    if (data && granule != -1 && !first_known_) {
        first_known_ = true;
        first_samples_ = std::max<std::int64_t>(0, granule - first_samples_);
    }
}

void LinkPcmLength::PacketEnds(long block) {
    if (first_known_ || block < 0) return;
    // The first packet adds nothing; blocks of 256 and then 2048 add (256 + 2048) >> 2 = 576
    // samples.
    if (last_block_ != -1) first_samples_ += (last_block_ + block) >> 2;
    last_block_ = block;
}

bool LinkPcmLength::Seekable() const {
    constexpr std::uint64_t kSeekChunkBytes = 65536;
    return link_bytes_ < kSeekChunkBytes || last_granule_ > std::max<std::int64_t>(0, first_samples_);
}

}  // namespace audio
