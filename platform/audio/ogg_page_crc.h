// The Ogg page checksum: CRC-32 over the polynomial 0x04C11DB7, most significant bit first,
// initial value 0, no final xor. One entry that takes the carry-less multiply path where the
// processor has it (chosen once, on the first call) and a table-driven path otherwise; the
// table path is callable on its own, so that both can be checked on any machine.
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

// True when OggPageCrc takes the carry-less multiply path on this processor.
bool OggPageCrcUsesCarrylessMultiply();

}  // namespace audio
