// IMA and Microsoft ADPCM WAV files at the lowest rates the load takes, where one
// compressed block decodes to more than a second of sound: the converter hands out every
// sample the blocks hold, the same samples as the blocks give at a common rate, and a
// whole-file load holds them all.
#include "tests/sound/sound_fixture.h"

namespace sound_test {
namespace {

constexpr std::uint16_t kIma = 0x11;
constexpr std::uint16_t kMs = 0x02;
constexpr int kBlocks = 3;

// 256-byte blocks per channel: IMA gives 505 frames a block, Microsoft ADPCM 500.
std::uint16_t BlockAlign(int channels) { return static_cast<std::uint16_t>(256 * channels); }
std::uint32_t FramesPerBlock(std::uint16_t tag, int channels) {
    const std::uint32_t align = BlockAlign(channels);
    return tag == kIma ? (align - 4u * channels) * 8 / (4u * channels) + 1 : (align - 7u * channels) * 2 / channels + 2;
}

// `kBlocks` blocks of varied codes under headers the decoders take, at `rate`.
Bytes AdpcmWav(std::uint16_t tag, int channels, std::uint32_t rate) {
    WavFields f;
    f.tag = tag;
    f.channels = static_cast<std::uint16_t>(channels);
    f.rate = rate;
    f.bits = 4;
    f.align = BlockAlign(channels);
    f.average = rate * f.align / FramesPerBlock(tag, channels);
    Put16(f.extra, FramesPerBlock(tag, channels));
    if (tag == kMs) {
        const int coefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
        Put16(f.extra, 7);
        for (const auto& pair : coefficients) {
            Put16(f.extra, static_cast<std::uint16_t>(pair[0]));
            Put16(f.extra, static_cast<std::uint16_t>(pair[1]));
        }
    }
    f.format_bytes = static_cast<int>(18 + f.extra.size());
    Bytes data;
    for (int block = 0; block < kBlocks; ++block) {
        const std::size_t start = data.size();
        for (int c = 0; c < channels; ++c) {
            if (tag == kIma) {
                Put16(data, static_cast<std::uint32_t>(1000 * (block + 1) + 300 * c));
                data.push_back(static_cast<unsigned char>(20 + block + c));
                data.push_back(0);
            }
        }
        if (tag == kMs) {
            for (int c = 0; c < channels; ++c) data.push_back(static_cast<unsigned char>((block + c) % 7));
            for (int c = 0; c < channels; ++c) Put16(data, 40 + 8 * c);
            for (int c = 0; c < channels; ++c) Put16(data, static_cast<std::uint32_t>(200 * (block + 1) + c));
            for (int c = 0; c < channels; ++c) Put16(data, static_cast<std::uint32_t>(-150 * (block + 1) - c));
        }
        for (std::size_t i = data.size() - start; i < f.align; ++i) {
            data.push_back(static_cast<unsigned char>((i * 37 + static_cast<std::size_t>(block) * 11) & 0xFF));
        }
    }
    return MakeWav(f, data);
}

struct RateCase {
    const char* name;
    std::uint16_t tag;
    int channels;
    std::uint32_t rate;
};

// 100 Hz, the lowest rate the header promises; a block's frames a second, where one block's
// output is exactly a second's; and one Hz below that, where a block's output no longer fits
// in a second's.
const RateCase kRateCases[] = {
    {"ImaMono100Hz", kIma, 1, 100},          {"ImaStereo100Hz", kIma, 2, 100},
    {"MsMono100Hz", kMs, 1, 100},            {"MsStereo100Hz", kMs, 2, 100},
    {"ImaMonoOneBlockASecond", kIma, 1, 505}, {"ImaStereoOneBlockASecond", kIma, 2, 505},
    {"MsMonoOneBlockASecond", kMs, 1, 500},   {"MsStereoOneBlockASecond", kMs, 2, 500},
    {"ImaMonoJustBelow", kIma, 1, 504},       {"ImaStereoJustBelow", kIma, 2, 504},
    {"MsMonoJustBelow", kMs, 1, 499},         {"MsStereoJustBelow", kMs, 2, 499},
};

void PrintTo(const RateCase& k, std::ostream* out) { *out << k.name; }

class AdpcmRateTest : public SoundTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(AdpcmRateTest, EveryBlockDecodes) {
    const RateCase& k = GetParam();
    const std::uint32_t frames = kBlocks * FramesPerBlock(k.tag, k.channels);
    // The same blocks at 22,050 Hz, where a second holds many blocks.
    MemoryConverter common(AdpcmWav(k.tag, k.channels, 22050));
    ASSERT_EQ(common.result(), 0);
    const Bytes expected = common.ReadAll();
    ASSERT_EQ(expected.size(), frames * 2u * k.channels);

    MemoryConverter low(AdpcmWav(k.tag, k.channels, k.rate));
    ASSERT_EQ(low.result(), 0);
    EXPECT_EQ(low.record()->format.nSamplesPerSec, k.rate);
    EXPECT_EQ(low.ReadAll(), expected);
    // Sought back into the second block, it gives the rest again.
    SeekSoundConverter(low.record(), frames / 2);
    EXPECT_EQ(low.ReadAll(), Bytes(expected.begin() + frames / 2 * 2 * k.channels, expected.end()));

    const int h = LoadSoundFile(Write("low.wav", AdpcmWav(k.tag, k.channels, k.rate)).c_str(), 1, -1);
    ASSERT_GE(h, 0);
    EXPECT_EQ(GetSoundTotalSamples(h), static_cast<int>(frames));
    const SoundRecord* record = FindSoundRecord(h);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->pcm_bytes, expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), record->pcm_block));
    DeleteSoundHandle(h);
}

INSTANTIATE_TEST_SUITE_P(Rates, AdpcmRateTest, ::testing::ValuesIn(kRateCases),
                         [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sound_test
