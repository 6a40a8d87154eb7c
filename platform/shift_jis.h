// The Shift-JIS (CP932) byte ranges, in one place for the engine and the platform layer:
// a byte in 0x81-0x9F or 0xE0-0xFC starts a two-byte character, whose second byte is in
// 0x40-0x7E or 0x80-0xFC.
#pragma once

#include <cstddef>

constexpr bool IsShiftJisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

constexpr bool IsShiftJisTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Bytes of the character at `text[i]`: 2 for a lead byte followed by a trail byte. A lead
// byte followed by anything else stands alone, so the byte after it (a line end, a space)
// is kept as a character of its own.
constexpr std::size_t ShiftJisCharacterBytes(const char* text, std::size_t length, std::size_t i) {
    return IsShiftJisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < length &&
                   IsShiftJisTrailByte(static_cast<unsigned char>(text[i + 1]))
               ? 2
               : 1;
}
