// Sound files whose length fields are set far past any sound, loaded through
// ApiLoadSoundFile with and without a sound device: Ogg Vorbis files whose last page's
// granule position was changed with the page's CRC made right again (so that the reader
// takes the page), and WAV files whose rate overflows the average-rate field. Ogg Vorbis
// files whose setup header has a codebook the decoder cannot use, loaded and opened by
// the sound converter, and Ogg Vorbis files of 3 to 8 channels, which no sound plays. Each
// load runs in a child of its own, so that a sanitizer report or a crash fails that case
// alone.
#include <sys/wait.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include "engine/include/vomur.h"
#include "tests/sound/load_in_child.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/support/child_under_x.h"
#include "tests/support/engine_session.h"

namespace sound_test {
namespace {

constexpr int kFieldFrames = 6000;

Bytes OggWithLastGranule(std::uint64_t granule) {
    Bytes file = EncodeStereoOggVorbis(kFieldFrames);
    const std::vector<std::size_t> starts = OggPageStarts(file);
    if (!starts.empty()) SetOggGranule(file, starts.back(), granule);
    return file;
}

// The setup header's first codebook with a dimension of 0: the library takes a codebook of
// dimension 0, and a residue decode divides by a codebook's dimension.
Bytes OggWithFirstCodebookDimension0() {
    Bytes file = EncodeStereoOggVorbis(kFieldFrames);
    SetFirstCodebookDimension(file, 0);
    return file;
}

// The setup header's first codebook with code lengths that make no prefix code: the
// decoder's set-up fails at the first read and leaves a half-built setup behind, which the
// next read or seek uses.
Bytes OggWithFirstCodebookNoPrefixCode() {
    Bytes file = EncodeStereoOggVorbis(kFieldFrames);
    if (!SetFirstCodebookLengthsToOne(file)) return {};
    return file;
}

// Two streams of `kFieldFrames` frames chained, as encoded.
Bytes OggTwoLinks() {
    Bytes file = EncodeStereoOggVorbis(kFieldFrames);
    const Bytes second = EncodeStereoOggVorbis(kFieldFrames, 22050, 0x4C494E32);
    file.insert(file.end(), second.begin(), second.end());
    return file;
}

// Two links chained, the second a stream of its own whose first codebook has a dimension
// of 0 (a setup header of the same length as the first link's).
Bytes OggWithSecondLinkDimension0() {
    Bytes file = EncodeStereoOggVorbis(kFieldFrames);
    Bytes second = EncodeStereoOggVorbis(kFieldFrames, 22050, 0x4C494E32);
    SetFirstCodebookDimension(second, 0);
    file.insert(file.end(), second.begin(), second.end());
    return file;
}

// Two links chained, the second a stream of its own whose first codebook's code lengths
// make no prefix code: the library reads the first link and fails at the second.
Bytes OggWithSecondLinkNoPrefixCode() {
    Bytes file = EncodeStereoOggVorbis(kFieldFrames);
    Bytes second = EncodeStereoOggVorbis(kFieldFrames, 22050, 0x4C494E32);
    if (!SetFirstCodebookLengthsToOne(second)) return {};
    file.insert(file.end(), second.begin(), second.end());
    return file;
}

// A second of a tone in each of `channels` channels at 22,050 Hz.
Bytes OggOfChannels(int channels) {
    std::vector<std::vector<float>> samples(static_cast<std::size_t>(channels), std::vector<float>(22050));
    for (std::size_t c = 0; c < samples.size(); ++c) {
        for (std::size_t i = 0; i < samples[c].size(); ++i) {
            samples[c][i] = 0.3f * static_cast<float>(std::sin(static_cast<double>(i) * 0.01 * (c + 1)));
        }
    }
    return EncodeOggVorbis(samples, {22050, 0.1f, 0x43484E53, 0});
}

// A WAV whose rate times block align does not fit the 32-bit average-rate field.
Bytes WavWithRate(std::uint16_t tag, std::uint32_t rate) {
    WavFields f;
    f.tag = tag;
    f.rate = rate;
    f.average = 1;
    if (tag == 0x11) {  // IMA ADPCM, 4 bits, 512-byte blocks
        f.bits = 4;
        f.align = 512;
        f.format_bytes = 20;
        f.extra = {0xF9, 0x01};
    }
    return MakeWav(f, Bytes(2048, 0x11));
}

struct Case {
    const char* name;
    Bytes (*make)();
    // What the load gives with a sound device ("-1", or "handle <frames>" for a handle that
    // plays and holds that many frames) and without one ("-1" or "-2").
    const char* with_device;
    const char* without_device;
};

const Case kFieldCases[] = {
    {"OggAsEncoded", [] { return OggWithLastGranule(kFieldFrames); }, "handle 6000", "-2"},
    {"OggGranuleTwoTo63Minus1", [] { return OggWithLastGranule(0x7FFFFFFFFFFFFFFFull); }, "-1", "-1"},
    {"OggGranuleTwoTo62", [] { return OggWithLastGranule(1ull << 62); }, "-1", "-1"},
    {"OggGranuleTwoTo61Plus1", [] { return OggWithLastGranule((1ull << 61) + 1); }, "-1", "-1"},
    // A negative granule position gives the reader no length: the sound is all that
    // decodes, the encoder's padding after the last frame included.
    {"OggGranuleTwoTo63", [] { return OggWithLastGranule(1ull << 63); }, "handle 6272", "-2"},
    {"OggGranuleMinus1", [] { return OggWithLastGranule(~0ull); }, "handle 6272", "-2"},
    {"OggTwoLinks", &OggTwoLinks, "handle 12000", "-2"},
    {"OggFirstCodebookDimension0", &OggWithFirstCodebookDimension0, "-1", "-1"},
    {"OggFirstCodebookNoPrefixCode", &OggWithFirstCodebookNoPrefixCode, "-1", "-1"},
    {"OggMono", [] { return OggOfChannels(1); }, "handle 22050", "-2"},
    {"OggThreeChannels", [] { return OggOfChannels(3); }, "-1", "-1"},
    {"OggSixChannels", [] { return OggOfChannels(6); }, "-1", "-1"},
    {"OggEightChannels", [] { return OggOfChannels(8); }, "-1", "-1"},
    {"PcmWavRateTwoTo30", [] { return WavWithRate(1, 1u << 30); }, "-1", "-1"},
    {"ImaWavRateTwoTo31", [] { return WavWithRate(0x11, 1u << 31); }, "-1", "-1"},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class SoundLengthField : public ::testing::TestWithParam<std::tuple<Case, bool>> {};

TEST_P(SoundLengthField, LoadsOrIsRefusedWithoutASanitizerReport) {
    const auto& [c, device] = GetParam();
    engine_test::EngineSession session;
    const Bytes file = c.make();
    ASSERT_FALSE(file.empty());
    session.dir().WriteFile("sound.bin", std::string(file.begin(), file.end()));
    const std::string result_path = (session.dir().path() / "result").string();
    // The child's status: 0 when it reached its end, which a sanitizer report, a crash or
    // a leak prevents.
    const int status =
        RunInChild([&] { return LoadSoundAndWriteResult("sound.bin", device, result_path); }, kChildWithExitChecks);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(session.dir().ReadFile("result"), device ? c.with_device : c.without_device);
}

INSTANTIATE_TEST_SUITE_P(Files, SoundLengthField, ::testing::Combine(::testing::ValuesIn(kFieldCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Case, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "WithDevice" : "WithoutDevice");
                         });

// Ogg Vorbis files whose setup header (in the first link, or in a later link of a chained
// stream) the library takes but cannot decode safely: the sound converter refuses to open
// them. One that did open is read to its end, sought into
// and read again, as a stream sound may after a failed read, in a child of its own: exit
// status 0 when refused, 1 when opened and read without a crash.
struct SetupCase {
    const char* name;
    Bytes (*make)();
};

const SetupCase kSetupCases[] = {
    {"FirstCodebookDimension0", &OggWithFirstCodebookDimension0},
    {"FirstCodebookNoPrefixCode", &OggWithFirstCodebookNoPrefixCode},
    {"SecondLinkNoPrefixCode", &OggWithSecondLinkNoPrefixCode},
    {"SecondLinkDimension0", &OggWithSecondLinkDimension0},
};

void PrintTo(const SetupCase& c, std::ostream* out) { *out << c.name; }

class OggSetupHeader : public ::testing::TestWithParam<SetupCase> {};

TEST_P(OggSetupHeader, ConverterRefusesToOpenIt) {
    const Bytes file = GetParam().make();
    ASSERT_FALSE(file.empty());
    const int status = RunInChild([&] {
        if (SetupStreamFunctions() != 0) return 3;
        MemoryConverter converter(file);
        if (converter.result() != 0) return 0;
        converter.ReadAll();
        SeekSoundConverter(converter.record(), 5000);
        converter.ReadAll();
        return 1;
    }, kChildWithExitChecks);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, OggSetupHeader, ::testing::ValuesIn(kSetupCases),
                         [](const ::testing::TestParamInfo<SetupCase>& info) { return std::string(info.param.name); });

// The fixture itself: the encoder's last page holds the length, and the CRC the tests
// write is the one the encoder wrote (recomputing every page leaves the file as it was).
TEST(OggFixture, LastPageHoldsTheLengthAndRecomputedCrcsMatchTheEncoders) {
    const Bytes encoded = EncodeStereoOggVorbis(kFieldFrames);
    const std::vector<std::size_t> starts = OggPageStarts(encoded);
    ASSERT_GE(starts.size(), 2u);
    EXPECT_EQ(starts.back() + OggPageBytes(encoded, starts.back()), encoded.size());
    EXPECT_EQ(OggGranule(encoded, starts.back()), static_cast<std::uint64_t>(kFieldFrames));
    Bytes recomputed = encoded;
    for (const std::size_t start : starts) SetOggPageCrc(recomputed, start);
    EXPECT_EQ(recomputed, encoded);
    // A changed granule changes that field and the page's CRC, nothing else.
    const Bytes changed = OggWithLastGranule(1ull << 62);
    ASSERT_EQ(changed.size(), encoded.size());
    EXPECT_EQ(OggGranule(changed, starts.back()), 1ull << 62);
    bool crc_changed = false;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (changed[i] == encoded[i]) continue;
        const std::size_t at = i - starts.back();
        const bool in_granule = i >= starts.back() && at >= kOggGranuleAt && at < kOggGranuleAt + 8;
        const bool in_crc = i >= starts.back() && at >= kOggCrcAt && at < kOggCrcAt + 4;
        EXPECT_TRUE(in_granule || in_crc) << "byte " << i;
        crc_changed = crc_changed || in_crc;
    }
    EXPECT_TRUE(crc_changed);
    // The setup header's edits land on its first codebook, after "\x05vorbis", the count
    // and the codebook's sync pattern "BCV".
    const std::size_t setup = OggSetupHeaderAt(encoded);
    ASSERT_GT(setup, 0u);
    EXPECT_EQ(std::string(encoded.begin() + setup, encoded.begin() + setup + 7), "\x05vorbis");
    EXPECT_EQ(std::string(encoded.begin() + setup + 8, encoded.begin() + setup + 11), "BCV");
    Bytes edited = encoded;
    EXPECT_TRUE(SetFirstCodebookLengthsToOne(edited));
    EXPECT_NE(edited, encoded);
}

}  // namespace
}  // namespace sound_test
