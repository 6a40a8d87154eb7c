// CP932 text with lead bytes that start no character, and the same text in UTF-8 as the
// conversions give it: a character that does not convert costs one '?', and the byte after
// a lead byte is kept unless it is a trail byte, when the pair is the character that did
// not convert. And UTF-8 literals as plain text, for the tests that hold both encodings.
#pragma once

#include <string>

namespace platform_test {

// UTF-8 literals (u8"...") as plain char text.
inline std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

struct StrayLeadByteCase {
    std::string cp932;
    std::string utf8;
};

inline const StrayLeadByteCase kStrayLeadByteCases[] = {
    {"\x81\n", "?\n"},
    {"\x88 B", "? B"},
    {std::string("\x81\0x", 3), std::string("?\0x", 3)},
    {"a\x9F\x7F" "b", "a?\x7F" "b"},  // 0x7F lies between the two trail ranges
    {"\x85\x40" "c", "?c"},            // a lead and trail pair that names no character
    {"\xEB\xFC\n", "?\n"},
};

}  // namespace platform_test
