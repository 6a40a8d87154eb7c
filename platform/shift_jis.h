// The Shift-JIS (CP932) byte ranges, in one place for the engine and the platform layer:
// a byte in 0x81-0x9F or 0xE0-0xFC starts a two-byte character, whose second byte is in
// 0x40-0x7E or 0x80-0xFC.
#pragma once

constexpr bool IsShiftJisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

constexpr bool IsShiftJisTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }
