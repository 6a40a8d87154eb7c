// The Ogg page checksum, by the path the processor gets and by each path it has on its own
// (the tables; the 128-bit and the 512-bit carry-less multiply ones): equal to libogg's
// checksum on random bytes of every length to 300 at every 16-byte alignment, of every length
// to 1,100 at every 64-byte alignment and of lengths to 70,000 at unaligned starts, continued
// over any split, and equal to the checksum an encoder stored in its pages.
#include "platform/audio/ogg_page_crc.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "tests/sound/ogg_fixture.h"

namespace sound_test {
namespace {

using CrcFunction = std::uint32_t (*)(std::uint32_t, const unsigned char*, std::size_t);

struct CrcPath {
    const char* name;
    CrcFunction crc;
};

// The path OggPageCrc chose for this processor, the table path alone, and each carry-less
// multiply path the processor has.
std::vector<CrcPath> PathsOfThisProcessor() {
    std::vector<CrcPath> paths = {{"chosen", &audio::OggPageCrc}, {"portable", &audio::OggPageCrcPortable}};
    if (audio::OggPageCrcUsesCarrylessMultiply()) paths.push_back({"carry-less 128-bit", &audio::OggPageCrcCarryless});
    if (audio::OggPageCrcUsesWideCarrylessMultiply()) {
        paths.push_back({"carry-less 512-bit", &audio::OggPageCrcWideCarryless});
    }
    return paths;
}

const std::vector<CrcPath> kPaths = PathsOfThisProcessor();

// Room for the longest case at the furthest start.
constexpr std::size_t kMaxBytes = 70000;
constexpr std::size_t kAlignments = 16;

Bytes RandomBytes(std::size_t count, std::uint32_t seed) {
    std::mt19937 generator(seed);
    Bytes bytes(count);
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(generator() >> 24);
    return bytes;
}

// libogg's checksum of `bytes` bytes at `data`: a page of 27 zero header bytes (zeros ahead
// of the data leave a checksum begun at 0 at 0) and `data` as its body.
std::uint32_t LiboggCrc(unsigned char* data, std::size_t bytes) {
    unsigned char header[kOggPageHeaderBytes] = {};
    ogg_page page{header, static_cast<long>(sizeof header), data, static_cast<long>(bytes)};
    ogg_page_checksum_set(&page);
    return std::uint32_t{header[22]} | std::uint32_t{header[23]} << 8 | std::uint32_t{header[24]} << 16 |
           std::uint32_t{header[25]} << 24;
}

// Every path against libogg on random bytes of every length to `longest` from each start
// below `starts`.
void ExpectEveryLengthFromEveryStartIsLiboggs(std::size_t longest, std::size_t starts, std::uint32_t seed) {
    Bytes data = RandomBytes(longest + starts, seed);
    for (std::size_t length = 0; length <= longest; ++length) {
        for (std::size_t start = 0; start < starts; ++start) {
            const std::uint32_t expected = LiboggCrc(data.data() + start, length);
            for (const CrcPath& path : kPaths) {
                ASSERT_EQ(path.crc(0, data.data() + start, length), expected)
                    << path.name << ", " << length << " bytes from " << start;
            }
        }
    }
}

TEST(OggPageCrc, EveryLengthTo300AtEveryAlignmentIsLiboggs) {
    ExpectEveryLengthFromEveryStartIsLiboggs(300, kAlignments, 0x6F676731);
}

TEST(OggPageCrc, EveryLengthTo1100AtEveryAlignmentTo63IsLiboggs) {
    // Every length through the wide path's threshold (256 bytes), its 64-byte registers and
    // four of its 256-byte steps, each start within a 64-byte line.
    ExpectEveryLengthFromEveryStartIsLiboggs(1100, 64, 0x6F676734);
}

TEST(OggPageCrc, LongLengthsAtUnalignedStartsAreLiboggs) {
    // Around the block sizes, the largest page (65,307 bytes) and 64 KiB.
    const std::size_t lengths[] = {301,  319,  320,  511,   1000,  4095,  4096,  4097,
                                   4111, 4159, 8191, 65307, 65535, 65536, 65537, kMaxBytes};
    const std::size_t starts[] = {0, 1, 3, 7, 8, 13, 15};
    Bytes data = RandomBytes(kMaxBytes + kAlignments, 0x6F676732);
    for (const std::size_t length : lengths) {
        for (const std::size_t start : starts) {
            const std::uint32_t expected = LiboggCrc(data.data() + start, length);
            for (const CrcPath& path : kPaths) {
                ASSERT_EQ(path.crc(0, data.data() + start, length), expected)
                    << path.name << ", " << length << " bytes from " << start;
            }
        }
    }
}

TEST(OggPageCrc, ContinuingFromAnyPathOverAnySplitIsTheWhole) {
    Bytes data = RandomBytes(kMaxBytes + 1, 0x6F676733);
    const unsigned char* bytes = data.data() + 1;
    // Every split of 300 bytes; splits around block sizes of 70,000.
    std::vector<std::pair<std::size_t, std::size_t>> cases;  // length, split
    for (std::size_t split = 0; split <= 300; ++split) cases.emplace_back(300, split);
    for (const std::size_t split : {std::size_t{1}, std::size_t{4}, std::size_t{15}, std::size_t{16},
                                    std::size_t{17}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                                    std::size_t{4099}, std::size_t{65307}, kMaxBytes - 63, kMaxBytes - 1}) {
        cases.emplace_back(kMaxBytes, split);
    }
    for (const auto& [length, split] : cases) {
        const std::uint32_t whole = LiboggCrc(data.data() + 1, length);
        for (const CrcPath& first : kPaths) {
            for (const CrcPath& second : kPaths) {
                ASSERT_EQ(second.crc(first.crc(0, bytes, split), bytes + split, length - split), whole)
                    << first.name << " then " << second.name << ", " << length << " bytes split at " << split;
            }
        }
    }
}

TEST(OggPageCrc, KnownAnswers) {
    // The identification header page of a stereo 22,050 Hz stream from the asset tool's
    // encoder, its checksum (stored little-endian in bytes 22..25) zeroed.
    const unsigned char page[58] = {
        0x4F, 0x67, 0x67, 0x53, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x53,
        0x47, 0x47, 0x4F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x1E, 0x01, 0x76,
        0x6F, 0x72, 0x62, 0x69, 0x73, 0x00, 0x00, 0x00, 0x00, 0x02, 0x22, 0x56, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x15, 0xB1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA9, 0x01};
    const unsigned char check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    const unsigned char one = 0x01;
    struct Case {
        const char* what;
        std::uint32_t crc;
        const unsigned char* data;
        std::size_t bytes;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"the page", 0, page, sizeof page, 0x94F8436Bu},
        {"the page's header, then its body", audio::OggPageCrcPortable(0, page, 28), page + 28, 30, 0x94F8436Bu},
        {"123456789", 0, check, sizeof check, 0x89A1897Fu},
        {"the byte 1", 0, &one, 1, 0x04C11DB7u},
        {"nothing, from 0", 0, nullptr, 0, 0},
        {"nothing, from a checksum", 0xDEADBEEFu, nullptr, 0, 0xDEADBEEFu},
    };
    for (const Case& c : cases) {
        for (const CrcPath& path : kPaths) {
            EXPECT_EQ(path.crc(c.crc, c.data, c.bytes), c.expected) << path.name << ", " << c.what;
        }
    }
}

TEST(OggPageCrc, EveryPageOfAnEncodedStreamHasTheChecksumItsEncoderStored) {
    Bytes file = EncodeStereoOggVorbis(44100);
    const std::vector<std::size_t> starts = OggPageStarts(file);
    ASSERT_GE(starts.size(), 3u);
    std::size_t longest = 0;
    for (const std::size_t start : starts) {
        const std::size_t length = OggPageBytes(file, start);
        longest = std::max(longest, length);
        const std::uint32_t stored = std::uint32_t{file[start + kOggCrcAt]} |
                                     std::uint32_t{file[start + kOggCrcAt + 1]} << 8 |
                                     std::uint32_t{file[start + kOggCrcAt + 2]} << 16 |
                                     std::uint32_t{file[start + kOggCrcAt + 3]} << 24;
        for (std::size_t i = 0; i < 4; ++i) file[start + kOggCrcAt + i] = 0;
        for (const CrcPath& path : kPaths) {
            EXPECT_EQ(path.crc(0, file.data() + start, length), stored) << path.name << ", page at " << start;
        }
    }
    // The setup header's page is long enough for the carry-less path's blocks.
    EXPECT_GE(longest, 1000u);
}

TEST(OggPageCrc, TheCarrylessPathIsChosenWhereTheProcessorHasIt) {
#if defined(__x86_64__)
    __builtin_cpu_init();
    const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
#else
    const bool has = false;
#endif
    EXPECT_EQ(audio::OggPageCrcUsesCarrylessMultiply(), has);
}

TEST(OggPageCrc, TheWideCarrylessPathIsChosenWhereTheProcessorHasAllItUses) {
#if defined(__x86_64__)
    __builtin_cpu_init();
    const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1") &&
                     __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f") &&
                     __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx2");
#else
    const bool has = false;
#endif
    EXPECT_EQ(audio::OggPageCrcUsesWideCarrylessMultiply(), has);
    // Where it is chosen, the 128-bit path is there too.
    if (has) {
        EXPECT_TRUE(audio::OggPageCrcUsesCarrylessMultiply());
    }
}

}  // namespace
}  // namespace sound_test
