// A header packet's fields, read least significant bit first as libvorbis's bit reader
// (libogg's oggpack_read) reads them, and libvorbis's ilog.
#pragma once

#include <cstdint>
#include <cstring>

namespace audio {

// Bits that hold `value` (libvorbis's ilog).
inline int BitsOf(long value) {
    int bits = 0;
    for (; value > 0; value >>= 1) ++bits;
    return bits;
}

// Fields of a packet, least significant bit first. A read past the packet's end gives -1
// and leaves the reader past the end for good; a read of 0 bits gives 0, as the library's.
class PacketBits {
public:
    PacketBits(const unsigned char* data, long bytes) : data_(data), bits_(static_cast<std::uint64_t>(bytes) * 8) {}

    // The next `count` bits (0 to 32).
    long Read(int count) {
        if (count == 0) return 0;
        if (at_ + static_cast<std::uint64_t>(count) > bits_) {
            at_ = bits_ + 1;
            return -1;
        }
        const auto value = static_cast<long>((Window(at_ >> 3) >> (at_ & 7)) & ((std::uint64_t{1} << count) - 1));
        at_ += static_cast<std::uint64_t>(count);
        return value;
    }
    // Skips `count` bits; false when they run past the end.
    bool Skip(std::uint64_t count) {
        if (count > Left()) {
            at_ = bits_ + 1;
            return false;
        }
        at_ += count;
        return true;
    }
    // Bits not read yet (0 once a read ran past the end).
    std::uint64_t Left() const { return at_ < bits_ ? bits_ - at_ : 0; }
    bool Overrun() const { return at_ > bits_; }

    // For a reader that takes many fields from one load of 8 bytes: the bit read next; the
    // last bit from whose byte on 8 bytes can be loaded (0 where the packet has fewer); the 8
    // bytes from the byte of bit `at` on (at most that last bit), the first lowest; and the
    // reader moved on to bit `at` (at most the packet's end).
    std::uint64_t Position() const { return at_; }
    std::uint64_t LastLoad() const {
        const std::uint64_t bytes = bits_ >> 3;
        return bytes >= 8 ? (bytes - 8) * 8 : 0;
    }
    std::uint64_t Load(std::uint64_t at) const {
        std::uint64_t window;
        std::memcpy(&window, data_ + (at >> 3), 8);  // little-endian, as the packing is
        return window;
    }
    void MoveTo(std::uint64_t at) { at_ = at; }

private:
    // The packet's 8 bytes from `byte` on (as many as there are), the first lowest.
    std::uint64_t Window(std::uint64_t byte) const {
        std::uint64_t window = 0;
        if (byte + 8 <= bits_ >> 3) {
            std::memcpy(&window, data_ + byte, 8);  // little-endian, as the packing is
        } else {
            for (std::uint64_t i = byte; i < bits_ >> 3; ++i) {
                window |= static_cast<std::uint64_t>(data_[i]) << (8 * (i - byte));
            }
        }
        return window;
    }

    const unsigned char* data_ = nullptr;
    std::uint64_t bits_ = 0;
    std::uint64_t at_ = 0;
};

}  // namespace audio
