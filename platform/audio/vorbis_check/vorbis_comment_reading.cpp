// The comment header's fields, one after another as its bytes come: the signature, the vendor
// string's length and bytes, the comments' count, each comment's length and bytes, and the
// framing bit.
#include "platform/audio/vorbis_check/vorbis_comment_reading.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/vorbis_check/heap_block.h"

namespace audio {
namespace {

// libvorbisfile's share of a link: its tables of offsets, serial numbers, lengths, infos and
// comments gain an entry a link (reallocated as they grow), and it keeps a list of serial
// numbers for a link while it opens.
constexpr std::uint64_t kFileTablesOfALink = 320;

}  // namespace

void VorbisCommentReading::Take(const unsigned char* bytes, std::uint64_t size) {
    if (!started_) Enter(Field::kSignature, 7);
    while (size > 0 && field_ != Field::kDone && field_ != Field::kRefused) {
        switch (field_) {
            case Field::kSignature:
                signature_[7 - left_] = *bytes;
                break;
            case Field::kVendorLength:
            case Field::kCount:
            case Field::kLength:
                value_ |= static_cast<std::uint32_t>(*bytes) << shift_;
                shift_ += 8;
                break;
            case Field::kVendor:
            case Field::kComment: {
                const std::uint64_t skipped = std::min(left_, size);
                bytes += skipped;
                size -= skipped;
                left_ -= skipped;
                taken_ += skipped;
                if (left_ == 0) FieldRead();
                continue;
            }
            case Field::kFraming:
                framed_ = (*bytes & 1) != 0;
                break;
            case Field::kDone:
            case Field::kRefused:
                break;
        }
        ++bytes;
        --size;
        ++taken_;
        if (--left_ == 0) FieldRead();
    }
}

bool VorbisCommentReading::Readable() const { return field_ == Field::kDone && framed_; }

void VorbisCommentReading::Enter(Field field, std::uint64_t bytes) {
    if (!started_) {
        started_ = true;
        memory_ = kFileTablesOfALink;
    }
    field_ = field;
    left_ = bytes;
    value_ = 0;
    shift_ = 0;
    // (A string of no bytes is read at once.)
    if (left_ == 0 && (field == Field::kVendor || field == Field::kComment)) FieldRead();
}

// The library reads each length as a signed 32-bit number and refuses a negative one before
// it allocates anything for it. It allocates the vendor string (its length + 1), the tables of
// the comments and of their lengths (8 and 4 bytes a comment, and one more of each), and each
// comment (its length + 1).
void VorbisCommentReading::FieldRead() {
    constexpr std::uint32_t kMostLength = 0x7FFFFFFF;
    switch (field_) {
        case Field::kSignature:
            if (std::memcmp(signature_, "\x03vorbis", 7) != 0) break;
            return Enter(Field::kVendorLength, 4);
        case Field::kVendorLength:
            if (value_ > kMostLength) break;
            memory_ += HeapBlock(std::uint64_t{value_} + 1);
            return Enter(Field::kVendor, value_);
        case Field::kVendor:
            return Enter(Field::kCount, 4);
        case Field::kCount:
            if (value_ > kMostLength) break;
            comments_left_ = value_;
            memory_ += HeapBlock(8 * (std::uint64_t{value_} + 1)) + HeapBlock(4 * (std::uint64_t{value_} + 1));
            return comments_left_ != 0 ? Enter(Field::kLength, 4) : Enter(Field::kFraming, 1);
        case Field::kLength:
            if (value_ > kMostLength) break;
            memory_ += HeapBlock(std::uint64_t{value_} + 1);
            return Enter(Field::kComment, value_);
        case Field::kComment:
            return --comments_left_ != 0 ? Enter(Field::kLength, 4) : Enter(Field::kFraming, 1);
        case Field::kFraming:
            field_ = Field::kDone;
            return;
        case Field::kDone:
        case Field::kRefused:
            return;
    }
    field_ = Field::kRefused;
    left_ = 0;
}

std::uint64_t VorbisCommentMemory(const unsigned char* packet, long bytes) {
    VorbisCommentReading reading;
    reading.Take(packet, bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0);
    return std::max(reading.Memory(), kFileTablesOfALink);
}

}  // namespace audio
