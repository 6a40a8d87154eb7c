// A comment header read as its bytes come, as libvorbis's header reader reads it
// (_vorbis_unpack_comment), and the heap the library keeps for it.
#pragma once

#include <cstdint>

namespace audio {

// The heap libvorbis takes while it reads a comment header, worked out from the packet's
// bytes as they come, before any of it reaches the library. The library allocates the vendor
// string, the two tables of the comments (from their count, before any is read) and each
// comment (its length + 1) one by one, as it reads their lengths; where the header then
// proves unreadable it frees them all. The figure counts every allocation whose length has
// been read, as though the packet held it: where it does not, the library's reader refuses
// the header (and the file cannot be opened), so the figure is exact for a header it reads.
class VorbisCommentReading {
public:
    // The next bytes of the packet (type byte first).
    void Take(const unsigned char* bytes, std::uint64_t size);
    // The heap counted so far: the comments' allocations and the link's share of
    // libvorbisfile's tables (counted for any packet, read or not).
    std::uint64_t Memory() const { return memory_; }
    // Once the whole packet was taken: whether libvorbis's header reader reads it.
    bool Readable() const;
    // The bytes the packet holds at least, by the lengths read so far (the library's reader
    // refuses it where it holds fewer), and so libogg's stream at once.
    std::uint64_t Declared() const { return taken_ + left_; }

private:
    enum class Field { kSignature, kVendorLength, kVendor, kCount, kLength, kComment, kFraming, kDone, kRefused };
    void Enter(Field field, std::uint64_t bytes);
    void FieldRead();

    Field field_ = Field::kSignature;
    std::uint64_t left_ = 7;    // bytes of the present field still to come
    std::uint32_t value_ = 0;   // the present length field, least significant byte first
    unsigned shift_ = 0;
    unsigned char signature_[7] = {};
    std::uint64_t comments_left_ = 0;
    bool framed_ = false;       // the framing bit after the last comment is set
    std::uint64_t memory_ = 0;
    std::uint64_t taken_ = 0;  // bytes taken
    bool started_ = false;
};

// The heap libvorbis keeps for a whole comment header packet (type byte first) and the link's
// share of libvorbisfile's tables; counted for any packet, read or not.
std::uint64_t VorbisCommentMemory(const unsigned char* packet, long bytes);

}  // namespace audio
