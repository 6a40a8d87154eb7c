// Ogg Vorbis files for the sound tests: a small stereo file encoded by the asset tool's
// encoder, and the page-level edits a test makes to one (the page walk, a page's granule
// position or serial number and its CRC made right again, so that the reader still takes
// the page).
#pragma once

#include <ogg/ogg.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/audio/vorbis_check/vorbis_setup_check.h"
#include "platform/vorbis_file.h"
#include "tests/sound/sound_fixture.h"
#include "tools/assetgen/ogg_file.h"

namespace sound_test {

constexpr std::size_t kOggPageHeaderBytes = 27;  // up to the segment table
constexpr std::size_t kOggGranuleAt = 6;
constexpr std::size_t kOggSerialAt = 14;
constexpr std::size_t kOggCrcAt = 22;

// `frames` frames of two differing sine tones, stereo, encoded at `rate` Hz, in pages of
// four packets of the stream `serial`; the last page carries the end of the stream and its
// granule position is `frames`.
inline Bytes EncodeStereoOggVorbis(int frames, int rate = 22050, int serial = 0x4F474753) {
    std::vector<std::vector<float>> channels(2, std::vector<float>(static_cast<std::size_t>(frames)));
    for (int i = 0; i < frames; ++i) {
        channels[0][static_cast<std::size_t>(i)] = 0.4f * static_cast<float>(std::sin(i * 0.05));
        channels[1][static_cast<std::size_t>(i)] = 0.3f * static_cast<float>(std::sin(i * 0.11));
    }
    // A page every few packets: the reader takes the length from the last page only when
    // an earlier audio page has given it the stream's start.
    return EncodeOggVorbis(channels, {rate, 0.1f, serial, 4});
}

// `seconds` of the same white noise in two channels at `rate` Hz, as the encoder writes it at
// `quality` in the stream `serial`, a page after every `packets_per_page` audio packets (0: as
// libogg fills them). At 44.1 kHz some 16 KB a second at quality 0.4 (packets of 300 to 400
// bytes), some 65 KB at 1.0 (700 to 2,000).
inline Bytes EncodedNoise(double seconds, int rate, float quality, std::uint32_t serial, int packets_per_page) {
    std::vector<std::vector<float>> noise(2, std::vector<float>(static_cast<std::size_t>(seconds * rate)));
    std::uint32_t state = 1;
    for (auto& channel : noise) {
        for (float& sample : channel) {
            state = state * 1664525u + 1013904223u;
            sample = 0.8f * (static_cast<float>(state >> 8) / 16777216.0f - 0.5f);
        }
    }
    return EncodeOggVorbis(noise, {rate, quality, static_cast<int>(serial), packets_per_page});
}

// An Ogg Vorbis file in memory as a source for the platform's reader (`OggVorbisOpen`),
// counting the bytes read from it.
struct OggMemorySource {
    const Bytes* bytes;
    std::int64_t at;
    std::int64_t read = 0;
};

inline std::size_t OggMemoryRead(void* buffer, std::size_t size, std::size_t count, void* source) {
    auto* s = static_cast<OggMemorySource*>(source);
    if (size == 0) return 0;
    const auto left = static_cast<std::size_t>(static_cast<std::int64_t>(s->bytes->size()) - s->at);
    const std::size_t n = std::min(size * count, left) / size;
    std::memcpy(buffer, s->bytes->data() + s->at, n * size);
    s->at += static_cast<std::int64_t>(n * size);
    s->read += static_cast<std::int64_t>(n * size);
    return n;
}

inline int OggMemorySeek(void* source, std::int64_t offset, int origin) {
    auto* s = static_cast<OggMemorySource*>(source);
    const auto size = static_cast<std::int64_t>(s->bytes->size());
    const std::int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? s->at : size;
    if (base + offset < 0 || base + offset > size) return -1;
    s->at = base + offset;
    return 0;
}

inline long OggMemoryTell(void* source) { return static_cast<long>(static_cast<OggMemorySource*>(source)->at); }

inline constexpr OggVorbisCallbacks kOggMemoryCallbacks = {&OggMemoryRead, &OggMemorySeek, nullptr, &OggMemoryTell};

// A seek as the engine's memory streams and archive members seek: a position before the data
// or past its end is taken as the nearest end, and the seek answers success.
inline int OggMemoryClampingSeek(void* source, std::int64_t offset, int origin) {
    auto* s = static_cast<OggMemorySource*>(source);
    const auto size = static_cast<std::int64_t>(s->bytes->size());
    const std::int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? s->at : size;
    const std::int64_t target = offset > 0 && base > INT64_MAX - offset ? INT64_MAX : base + offset;
    s->at = std::clamp<std::int64_t>(target, 0, size);
    return 0;
}

inline constexpr OggVorbisCallbacks kOggClampingCallbacks = {&OggMemoryRead, &OggMemoryClampingSeek, nullptr,
                                                              &OggMemoryTell};

// Whether the platform's check before an open passes the file in memory.
inline bool CheckPasses(const Bytes& file) {
    OggMemorySource source{&file, 0};
    return audio::VorbisStreamDecodable(&source, kOggMemoryCallbacks);
}

// What the check counts for a file it passes (the heap it holds to kMostFileHeap); nullopt
// when it refuses it.
inline std::optional<std::uint64_t> CheckCount(const Bytes& file) {
    OggMemorySource source{&file, 0};
    std::uint64_t counted = 0;
    if (!audio::VorbisStreamDecodable(&source, kOggMemoryCallbacks, &counted)) return std::nullopt;
    return counted;
}

// The page's length as its own header gives it (header, segment table and body), cut at
// the end of the file; 0 when not even the fixed header is there.
inline std::size_t OggPageBytes(const Bytes& file, std::size_t start) {
    if (start + kOggPageHeaderBytes > file.size()) return 0;
    const std::size_t segments = file[start + 26];
    std::size_t length = kOggPageHeaderBytes + segments;
    for (std::size_t i = 0; i < segments && start + kOggPageHeaderBytes + i < file.size(); ++i) {
        length += file[start + kOggPageHeaderBytes + i];
    }
    return start + length > file.size() ? file.size() - start : length;
}

// Where each page of a well-formed file starts.
inline std::vector<std::size_t> OggPageStarts(const Bytes& file) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at + 4 <= file.size() && std::memcmp(file.data() + at, "OggS", 4) == 0;) {
        const std::size_t length = OggPageBytes(file, at);
        if (length == 0) break;
        starts.push_back(at);
        at += length;
    }
    return starts;
}

// Makes the CRC of the page at `start` right for the bytes it now holds (libogg's own
// checksum, over the page as its header gives it).
inline void SetOggPageCrc(Bytes& file, std::size_t start) {
    const std::size_t length = OggPageBytes(file, start);
    if (length == 0) return;
    const std::size_t header = std::min(length, kOggPageHeaderBytes + file[start + 26]);
    ogg_page page{};
    page.header = file.data() + start;
    page.header_len = static_cast<long>(header);
    page.body = file.data() + start + header;
    page.body_len = static_cast<long>(length - header);
    ogg_page_checksum_set(&page);
}

inline std::uint64_t OggGranule(const Bytes& file, std::size_t start) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(file[start + kOggGranuleAt + i]) << (8 * i);
    return value;
}

// Sets the granule position of the page at `start` and makes its CRC right again.
inline void SetOggGranule(Bytes& file, std::size_t start, std::uint64_t granule) {
    for (std::size_t i = 0; i < 8; ++i) file[start + kOggGranuleAt + i] = static_cast<unsigned char>(granule >> (8 * i));
    SetOggPageCrc(file, start);
}

// Sets the serial number of the page at `start` and makes its CRC right again.
inline void SetOggSerial(Bytes& file, std::size_t start, std::uint32_t serial) {
    for (std::size_t i = 0; i < 4; ++i) {
        file[start + kOggSerialAt + i] = static_cast<unsigned char>(serial >> (8 * i));
    }
    SetOggPageCrc(file, start);
}

// Where the setup header (the stream's third header packet) starts: the second page holds
// the comment header and then the setup header, as the encoder writes them; 0 when the
// file has no such page.
inline std::size_t OggSetupHeaderAt(const Bytes& file) {
    const std::vector<std::size_t> starts = OggPageStarts(file);
    if (starts.size() < 2) return 0;
    const std::size_t page = starts[1];
    const std::size_t segments = file[page + 26];
    std::size_t at = page + kOggPageHeaderBytes + segments;
    // The comment header ends at its first lacing value below 255.
    for (std::size_t i = 0; i < segments; ++i) {
        const unsigned char lacing = file[page + kOggPageHeaderBytes + i];
        at += lacing;
        if (lacing < 255) return at;
    }
    return 0;
}

// Sets the dimension of the setup header's first codebook (16 bits, byte-aligned after the
// packet type, "vorbis", the codebook count and the codebook's 24-bit sync pattern) and
// makes the page's CRC right again.
inline void SetFirstCodebookDimension(Bytes& file, std::uint16_t dimension) {
    const std::size_t setup = OggSetupHeaderAt(file);
    if (setup == 0) return;
    const std::size_t at = setup + 7 + 1 + 3;
    file[at] = static_cast<unsigned char>(dimension & 0xFF);
    file[at + 1] = static_cast<unsigned char>(dimension >> 8);
    SetOggPageCrc(file, OggPageStarts(file)[1]);
}

// Gives every entry of the setup header's first codebook a code length of 1 and makes the
// page's CRC right again: more one-bit codes than there are, so no prefix code. The encoder
// stores that codebook's lengths one by one (neither ordered nor sparse), 5 bits each from
// the bit after the two flags that follow the entry count; false when it does not.
inline bool SetFirstCodebookLengthsToOne(Bytes& file) {
    const std::size_t setup = OggSetupHeaderAt(file);
    if (setup == 0) return false;
    const std::size_t book = setup + 7 + 1;  // after the type, "vorbis" and the count
    const std::size_t entries = file[book + 5] | (file[book + 6] << 8) | (file[book + 7] << 16);
    const unsigned char flags = file[book + 8] & 0x03;  // ordered, then sparse
    if (flags != 0) return false;
    for (std::size_t bit = 2; bit < 2 + 5 * entries; ++bit) {
        file[book + 8 + bit / 8] &= static_cast<unsigned char>(~(1u << (bit % 8)));
    }
    SetOggPageCrc(file, OggPageStarts(file)[1]);
    return true;
}

}  // namespace sound_test
