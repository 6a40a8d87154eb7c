// The Ogg page checksum: CRC-32 over the polynomial 0x04C11DB7, most significant bit first,
// initial value 0, no final xor. One entry that takes the widest carry-less multiply path the
// processor has (chosen once, on the first call: 512-bit registers, or 128-bit ones) and a
// table-driven path otherwise; each path is also callable by name, so that every path a
// machine has can be checked on it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace audio {

// The checksum of `bytes` bytes at `data`, continued from `crc` (0 to start): the checksum
// of A then B is OggPageCrc(OggPageCrc(0, A), B). A page's checksum is taken over its
// header, with the four checksum bytes (22..25) taken as zero, then its body. `data` may be
// null when `bytes` is 0; the result is then `crc`.
std::uint32_t OggPageCrc(std::uint32_t crc, const unsigned char* data, std::size_t bytes);

// The same checksum by the table-driven path alone (eight tables of 256 entries, eight bytes
// a step), whatever the processor has.
std::uint32_t OggPageCrcPortable(std::uint32_t crc, const unsigned char* data, std::size_t bytes);

// The same checksum by the 128-bit carry-less multiply path (PCLMULQDQ, four 16-byte blocks
// in parallel), the tables taking inputs under 64 bytes and the last bytes. Where the
// processor lacks it (OggPageCrcUsesCarrylessMultiply() is false), the table path.
std::uint32_t OggPageCrcCarryless(std::uint32_t crc, const unsigned char* data, std::size_t bytes);

// The same checksum by the 512-bit carry-less multiply path (VPCLMULQDQ on AVX-512
// registers, four 64-byte registers in parallel), the 128-bit path taking inputs under 256
// bytes and the last bytes. Where the processor lacks it
// (OggPageCrcUsesWideCarrylessMultiply() is false), the path OggPageCrc takes.
std::uint32_t OggPageCrcWideCarryless(std::uint32_t crc, const unsigned char* data, std::size_t bytes);

// True when OggPageCrc takes a carry-less multiply path (either width) on this processor.
bool OggPageCrcUsesCarrylessMultiply();

// True when OggPageCrc takes the 512-bit carry-less multiply path, on inputs of 256 bytes
// or more, on this processor.
bool OggPageCrcUsesWideCarrylessMultiply();

}  // namespace audio
