// One-link Ogg Vorbis files with one header that libvorbis's header reader refuses while the
// setup header's codebooks are sound. On a file the library takes as one link the platform's
// check reads the setup header as the library's reader does, and leaves the identification
// and comment headers to the library's open: the check refuses each file with such a setup
// header and passes the others, which the open refuses (the platform's open gives null
// either way), and the public load gives -1, 200 times in a child process whose leak check at
// its exit fails it, with no byte kept from one load to the next. The same file undamaged
// loads.
#include <sys/wait.h>

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/include/vomur.h"
#include "platform/audio/vorbis_check/vorbis_setup_check.h"
#include "platform/vorbis_file.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/support/child_under_x.h"
#include "tests/support/engine_session.h"
#include "tests/support/heap_in_use.h"

namespace sound_test {
namespace {

// Half a second of stereo at 22050 Hz: one link, whose last page is its own.
Bytes OneLinkFile() { return EncodeStereoOggVorbis(11025); }

// ---- where the header packets lie ---------------------------------------------------------

// The first byte of the page's body.
std::size_t PageBody(const Bytes& file, std::size_t page) { return page + kOggPageHeaderBytes + file[page + 26]; }

// The identification header: the whole body of the first page.
std::size_t IdentificationAt(const Bytes& file) { return PageBody(file, 0); }

// The comment header: the start of the second page's body.
std::size_t CommentAt(const Bytes& file) { return PageBody(file, OggPageStarts(file)[1]); }

// The comment header's length, from the second page's lacing values up to its first below 255.
std::size_t CommentBytes(const Bytes& file) {
    const std::size_t page = OggPageStarts(file)[1];
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < file[page + 26]; ++i) {
        bytes += file[page + kOggPageHeaderBytes + i];
        if (file[page + kOggPageHeaderBytes + i] < 255) break;
    }
    return bytes;
}

// The setup header's length: the rest of the second page, as the encoder writes it.
std::size_t SetupBytes(const Bytes& file) {
    const std::size_t page = OggPageStarts(file)[1];
    return page + OggPageBytes(file, page) - OggSetupHeaderAt(file);
}

void MakePageCrcRight(Bytes& file, int page) { SetOggPageCrc(file, OggPageStarts(file)[static_cast<std::size_t>(page)]); }

void Put32At(Bytes& file, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) file[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t Get32At(const Bytes& file, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(file[at + i]) << (8 * i);
    return value;
}

// ---- the setup header's fields --------------------------------------------------------------

// Bits that hold `value`.
int BitsOf(std::uint64_t value) {
    int bits = 0;
    for (; value > 0; value >>= 1) ++bits;
    return bits;
}

// Fields of a packet, least significant bit first; a read past the end sets `overrun`.
class BitReader {
public:
    BitReader(const unsigned char* data, std::size_t bytes) : data_(data), bits_(bytes * 8) {}
    std::uint64_t Read(int count) {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i, ++at_) {
            if (at_ >= bits_) {
                overrun = true;
                return 0;
            }
            value |= static_cast<std::uint64_t>((data_[at_ / 8] >> (at_ % 8)) & 1) << i;
        }
        return value;
    }
    void Skip(std::uint64_t count) {
        if (count > bits_ - std::min(at_, bits_)) overrun = true;
        at_ += count;
    }
    std::size_t at() const { return at_; }
    bool overrun = false;

private:
    const unsigned char* data_;
    std::size_t bits_;
    std::size_t at_ = 0;
};

// The greatest value whose `dimensions`th power is at most `entries`.
std::uint64_t Lookup1Values(std::uint64_t entries, std::uint64_t dimensions) {
    const auto fits = [&](std::uint64_t value) {
        std::uint64_t power = 1;
        for (std::uint64_t i = 0; i < dimensions; ++i) {
            power *= value;
            if (power > entries) return false;
        }
        return true;
    };
    auto values = static_cast<std::uint64_t>(std::pow(static_cast<double>(entries), 1.0 / static_cast<double>(dimensions)));
    while (values > 0 && !fits(values)) --values;
    while (fits(values + 1)) ++values;
    return values;
}

// Where the fields a case damages lie in the setup header, in bits from the packet's first
// byte; `parsed` when every field read and the packet ends with its framing bit, set, in
// its last byte.
struct SetupLayout {
    bool parsed = false;
    std::size_t codebooks_end = 0;        // the first bit after the codebooks
    std::size_t time_value = 0;           // the first time-domain value (16 bits)
    std::size_t floor_type = 0;           // the first floor's type (16 bits)
    std::size_t residue_type = 0;         // the first residue's type (16 bits)
    std::size_t mapping_type = 0;         // the first mapping's type (16 bits)
    std::size_t mapping_floor = 0;        // the first mapping's first submap's floor number (8 bits)
    std::size_t mode_mapping = 0;         // the first mode's mapping number (8 bits)
    std::size_t framing = 0;              // the framing bit
    std::uint64_t floors = 0, mappings = 0;
};

SetupLayout ReadSetupLayout(const Bytes& file) {
    SetupLayout layout;
    const std::size_t setup = OggSetupHeaderAt(file);
    const std::size_t bytes = SetupBytes(file);
    const int channels = file[IdentificationAt(file) + 11];
    BitReader bits(file.data() + setup, bytes);
    bits.Skip(7 * 8);
    const std::uint64_t books = bits.Read(8) + 1;
    for (std::uint64_t book = 0; book < books && !bits.overrun; ++book) {
        if (bits.Read(24) != 0x564342) return layout;
        const std::uint64_t dimensions = bits.Read(16);
        const std::uint64_t entries = bits.Read(24);
        if (bits.Read(1) == 0) {
            const bool sparse = bits.Read(1) != 0;
            for (std::uint64_t entry = 0; entry < entries && !bits.overrun; ++entry) {
                if (!sparse || bits.Read(1) != 0) bits.Read(5);
            }
        } else {
            bits.Read(5);
            for (std::uint64_t entry = 0; entry < entries && !bits.overrun;) {
                const std::uint64_t run = bits.Read(BitsOf(entries - entry));
                if (run == 0) return layout;
                entry += run;
            }
        }
        const std::uint64_t lookup = bits.Read(4);
        if (lookup == 1 || lookup == 2) {
            bits.Skip(64);
            const std::uint64_t value_bits = bits.Read(4) + 1;
            bits.Skip(1);
            bits.Skip((lookup == 1 ? Lookup1Values(entries, dimensions) : entries * dimensions) * value_bits);
        }
    }
    layout.codebooks_end = bits.at();
    const std::uint64_t times = bits.Read(6) + 1;
    layout.time_value = bits.at();
    bits.Skip(16 * times);
    layout.floors = bits.Read(6) + 1;
    layout.floor_type = bits.at();
    for (std::uint64_t floor = 0; floor < layout.floors && !bits.overrun; ++floor) {
        const std::uint64_t type = bits.Read(16);
        if (type == 0) {
            bits.Skip(8 + 16 + 16 + 6 + 8);
            bits.Skip(8 * (bits.Read(4) + 1));
        } else if (type == 1) {
            const std::uint64_t partitions = bits.Read(5);
            std::vector<std::uint64_t> classes;
            int max_class = -1;
            for (std::uint64_t p = 0; p < partitions; ++p) {
                classes.push_back(bits.Read(4));
                max_class = std::max(max_class, static_cast<int>(classes.back()));
            }
            std::vector<std::uint64_t> class_dimensions;
            for (int c = 0; c <= max_class; ++c) {
                class_dimensions.push_back(bits.Read(3) + 1);
                const std::uint64_t subclasses = bits.Read(2);
                if (subclasses != 0) bits.Skip(8);
                bits.Skip(8u << subclasses);
            }
            bits.Skip(2);
            const std::uint64_t range_bits = bits.Read(4);
            for (const std::uint64_t c : classes) bits.Skip(class_dimensions[c] * range_bits);
        } else {
            return layout;
        }
    }
    const std::uint64_t residues = bits.Read(6) + 1;
    layout.residue_type = bits.at();
    for (std::uint64_t residue = 0; residue < residues && !bits.overrun; ++residue) {
        if (bits.Read(16) > 2) return layout;
        bits.Skip(24 + 24 + 24);
        const std::uint64_t partitions = bits.Read(6) + 1;
        bits.Skip(8);
        std::vector<std::uint64_t> cascade;
        for (std::uint64_t p = 0; p < partitions; ++p) {
            std::uint64_t low = bits.Read(3);
            if (bits.Read(1) != 0) low |= bits.Read(5) << 3;
            cascade.push_back(low);
        }
        for (const std::uint64_t c : cascade) bits.Skip(8 * static_cast<std::uint64_t>(__builtin_popcountll(c)));
    }
    layout.mappings = bits.Read(6) + 1;
    layout.mapping_type = bits.at();
    for (std::uint64_t mapping = 0; mapping < layout.mappings && !bits.overrun; ++mapping) {
        if (bits.Read(16) != 0) return layout;
        const std::uint64_t submaps = bits.Read(1) != 0 ? bits.Read(4) + 1 : 1;
        if (bits.Read(1) != 0) bits.Skip((bits.Read(8) + 1) * 2 * static_cast<std::uint64_t>(BitsOf(channels - 1)));
        bits.Skip(2);
        if (submaps > 1) bits.Skip(4 * static_cast<std::uint64_t>(channels));
        for (std::uint64_t s = 0; s < submaps; ++s) {
            bits.Skip(8);
            if (mapping == 0 && s == 0) layout.mapping_floor = bits.at();
            bits.Skip(16);
        }
    }
    const std::uint64_t modes = bits.Read(6) + 1;
    layout.mode_mapping = bits.at() + 1 + 16 + 16;
    bits.Skip(modes * (1 + 16 + 16 + 8));
    layout.framing = bits.at();
    layout.parsed = bits.Read(1) == 1 && !bits.overrun && (layout.framing + 8) / 8 == bytes;
    return layout;
}

// Writes `count` bits of `value` at bit `bit` of the setup header and makes the page's CRC
// right again.
void SetSetupBits(Bytes& file, std::size_t bit, int count, std::uint64_t value) {
    const std::size_t setup = OggSetupHeaderAt(file);
    for (int i = 0; i < count; ++i, ++bit) {
        const auto mask = static_cast<unsigned char>(1u << (bit % 8));
        unsigned char& byte = file[setup + bit / 8];
        byte = static_cast<unsigned char>(((value >> i) & 1) != 0 ? byte | mask : byte & ~mask);
    }
    MakePageCrcRight(file, 1);
}

// The setup header cut to `bytes`: the second page's lacing values written again for the
// comment header and the shorter setup header, its CRC made right again.
void CutSetupHeader(Bytes& file, std::size_t bytes) {
    const std::size_t page = OggPageStarts(file)[1];
    const std::size_t comment = CommentBytes(file);
    const std::size_t body = PageBody(file, page);
    const auto lacing = [](std::size_t length) {
        Bytes values(length / 255, 255);
        values.push_back(static_cast<unsigned char>(length % 255));
        return values;
    };
    Bytes rebuilt(file.begin() + static_cast<std::ptrdiff_t>(page),
                  file.begin() + static_cast<std::ptrdiff_t>(page + kOggPageHeaderBytes));
    const Bytes comment_lacing = lacing(comment);
    const Bytes setup_lacing = lacing(bytes);
    rebuilt[26] = static_cast<unsigned char>(comment_lacing.size() + setup_lacing.size());
    rebuilt.insert(rebuilt.end(), comment_lacing.begin(), comment_lacing.end());
    rebuilt.insert(rebuilt.end(), setup_lacing.begin(), setup_lacing.end());
    rebuilt.insert(rebuilt.end(), file.begin() + static_cast<std::ptrdiff_t>(body),
                   file.begin() + static_cast<std::ptrdiff_t>(body + comment + bytes));
    const std::size_t end = page + OggPageBytes(file, page);
    Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(page));
    out.insert(out.end(), rebuilt.begin(), rebuilt.end());
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(end), file.end());
    file = std::move(out);
    MakePageCrcRight(file, 1);
}

// ---- libvorbis's own header reader ----------------------------------------------------------

// The three header packets of the file's first stream handed to libvorbis's header reader
// in order: the number of the first it refuses (0 identification, 1 comment, 2 setup), 3
// when it reads all three, -1 when the file does not give three packets.
int HeaderRefusedByLibvorbis(const Bytes& file) {
    ogg_sync_state sync;
    ogg_stream_state stream;
    vorbis_info info;
    vorbis_comment comment;
    ogg_sync_init(&sync);
    ogg_stream_init(&stream, 0);  // the first page's serial number is set below
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
    std::memcpy(buffer, file.data(), file.size());
    ogg_sync_wrote(&sync, static_cast<long>(file.size()));
    int header = 0;
    int result = -1;
    ogg_page page;
    bool first = true;
    while (result == -1 && ogg_sync_pageout(&sync, &page) == 1) {
        if (first) ogg_stream_reset_serialno(&stream, ogg_page_serialno(&page));
        first = false;
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while (result == -1 && ogg_stream_packetout(&stream, &packet) == 1) {
            if (vorbis_synthesis_headerin(&info, &comment, &packet) != 0) {
                result = header;
            } else if (++header == 3) {
                result = 3;
            }
        }
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return result;
}

// ---- the platform's reader over memory --------------------------------------------------------

// Whether the platform's open gives a reader (closed again at once).
bool Opens(const Bytes& file) {
    OggMemorySource source{&file, 0};
    OggVorbisReader* reader = OggVorbisOpen(&source, kOggMemoryCallbacks);
    OggVorbisClose(reader);
    return reader != nullptr;
}

// ---- the cases ---------------------------------------------------------------------------------

enum Header { kIdentification = 0, kComment = 1, kSetup = 2 };

struct RefusedCase {
    const char* name;
    Header header;                // the header damaged, which libvorbis refuses
    void (*damage)(Bytes& file);  // leaves every page's CRC right
};

void SetIdentificationByte(Bytes& file, std::size_t at, unsigned char value) {
    file[IdentificationAt(file) + at] = value;
    MakePageCrcRight(file, 0);
}

// The identification header's fields: version (32 bits) at byte 7, channels at 11, rate
// (32 bits) at 12, the two blocksize exponents at 28 (the short one low), the framing bit
// at 29.
const RefusedCase kRefusedCases[] = {
    {"IdentificationChannels0", kIdentification, [](Bytes& f) { SetIdentificationByte(f, 11, 0); }},
    {"IdentificationRate0", kIdentification,
     [](Bytes& f) {
         Put32At(f, IdentificationAt(f) + 12, 0);
         MakePageCrcRight(f, 0);
     }},
    // 2048 then 256.
    {"IdentificationBlocksizesOutOfOrder", kIdentification, [](Bytes& f) { SetIdentificationByte(f, 28, 0x8B); }},
    // 32, below the least of 64.
    {"IdentificationShortBlocksize32", kIdentification, [](Bytes& f) { SetIdentificationByte(f, 28, 0xB5); }},
    // 16384, above the most of 8192.
    {"IdentificationLongBlocksize16384", kIdentification, [](Bytes& f) { SetIdentificationByte(f, 28, 0xE8); }},
    {"IdentificationFramingBit0", kIdentification, [](Bytes& f) { SetIdentificationByte(f, 29, 0); }},
    {"IdentificationVersion1", kIdentification, [](Bytes& f) { SetIdentificationByte(f, 7, 1); }},
    // The comment header: its vendor string's length (32 bits) at byte 7, the string, the
    // comment count (32 bits), the comments, the framing bit in the last byte.
    {"CommentVendorLengthPastTheEnd", kComment,
     [](Bytes& f) {
         Put32At(f, CommentAt(f) + 7, static_cast<std::uint32_t>(CommentBytes(f)));
         MakePageCrcRight(f, 1);
     }},
    {"CommentCountPastTheEnd", kComment,
     [](Bytes& f) {
         const std::size_t count_at = CommentAt(f) + 11 + Get32At(f, CommentAt(f) + 7);
         Put32At(f, count_at, static_cast<std::uint32_t>(CommentBytes(f)));
         MakePageCrcRight(f, 1);
     }},
    {"CommentFramingBit0", kComment,
     [](Bytes& f) {
         f[CommentAt(f) + CommentBytes(f) - 1] = 0;
         MakePageCrcRight(f, 1);
     }},
    // The setup header after its codebooks.
    {"SetupTimeDomainValue1", kSetup, [](Bytes& f) { SetSetupBits(f, ReadSetupLayout(f).time_value, 16, 1); }},
    {"SetupFloorType2", kSetup, [](Bytes& f) { SetSetupBits(f, ReadSetupLayout(f).floor_type, 16, 2); }},
    {"SetupResidueType3", kSetup, [](Bytes& f) { SetSetupBits(f, ReadSetupLayout(f).residue_type, 16, 3); }},
    {"SetupMappingType1", kSetup, [](Bytes& f) { SetSetupBits(f, ReadSetupLayout(f).mapping_type, 16, 1); }},
    {"SetupMappingFloorNumberPastTheFloors", kSetup,
     [](Bytes& f) {
         const SetupLayout layout = ReadSetupLayout(f);
         SetSetupBits(f, layout.mapping_floor, 8, layout.floors);
     }},
    {"SetupModeMappingNumberPastTheMappings", kSetup,
     [](Bytes& f) {
         const SetupLayout layout = ReadSetupLayout(f);
         SetSetupBits(f, layout.mode_mapping, 8, layout.mappings);
     }},
    {"SetupFramingBit0", kSetup, [](Bytes& f) { SetSetupBits(f, ReadSetupLayout(f).framing, 1, 0); }},
    {"SetupCutAfterTheCodebooks", kSetup,
     [](Bytes& f) { CutSetupHeader(f, (ReadSetupLayout(f).codebooks_end + 7) / 8); }},
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

Bytes DamagedFile(const RefusedCase& c) {
    Bytes file = OneLinkFile();
    c.damage(file);
    return file;
}

// ---- loads in a child ----------------------------------------------------------------------------

constexpr int kLoads = 200;

struct Loads {
    int status = -1;    // the child's, as waitpid gives it
    int refused = -1;   // loads that gave -1
    std::int64_t kept = -1;  // heap bytes held after the last load beyond those after the first
};

// `file` loaded kLoads times through the public entry, with the engine up, in a child of its
// own whose leak check at its exit fails it.
Loads LoadInAChild(const Bytes& file) {
    engine_test::EngineSession session;
    session.dir().WriteFile("one.ogg", std::string(file.begin(), file.end()));
    const std::string result_path = (session.dir().path() / "result").string();
    Loads loads;
    loads.status = RunInChild([&] {
        ManualAudio audio;
        if (ApiInitializeLibrary() != 0) return 3;
        int refused = 0;
        std::int64_t after_first = 0;
        for (int i = 0; i < kLoads; ++i) {
            if (ApiLoadSoundFile("one.ogg", 1, -1) == -1) ++refused;
            if (i == 0) after_first = HeapBytesInUse();
        }
        const std::int64_t kept = HeapBytesInUse() - after_first;
        std::ofstream(result_path) << refused << ' ' << kept;
        return ApiTerminateLibrary() == 0 ? 0 : 5;
    }, kChildWithExitChecks);
    std::istringstream(session.dir().ReadFile("result")) >> loads.refused >> loads.kept;
    return loads;
}

// ---- the tests --------------------------------------------------------------------------------------

class DamagedOneLinkFile : public ::testing::TestWithParam<RefusedCase> {};

// libvorbis's header reader refuses the damaged header and reads those before it; the
// check refuses a damaged setup header itself and passes the file otherwise (its one link's
// codebooks are sound), so that the library's open is what refuses it: the platform's open
// gives null.
TEST_P(DamagedOneLinkFile, IsRefusedByTheCheckOrByTheLibrarysOpen) {
    const Bytes file = DamagedFile(GetParam());
    ASSERT_EQ(HeaderRefusedByLibvorbis(file), GetParam().header);
    EXPECT_EQ(CheckPasses(file), GetParam().header != kSetup);
    EXPECT_FALSE(Opens(file));
}

class DamagedOneLinkFileLoaded : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(DamagedOneLinkFileLoaded, GivesMinus1EveryTimeAndKeepsNothing) {
    const Loads loads = LoadInAChild(DamagedFile(GetParam()));
    ASSERT_TRUE(WIFEXITED(loads.status)) << "status " << loads.status;
    EXPECT_EQ(WEXITSTATUS(loads.status), 0);
    EXPECT_EQ(loads.refused, kLoads);
    EXPECT_EQ(loads.kept, 0) << "heap bytes kept over loads 2 to " << kLoads;
    RecordProperty("kept_bytes", std::to_string(loads.kept));
}

std::string CaseName(const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(RefusedHeaders, DamagedOneLinkFile, ::testing::ValuesIn(kRefusedCases), &CaseName);
INSTANTIATE_TEST_SUITE_P(RefusedHeaders, DamagedOneLinkFileLoaded, ::testing::ValuesIn(kRefusedCases), &CaseName);

// The file the cases damage: libvorbis reads its three headers, the setup header's fields
// lie where the cases look for them, the check passes it, the platform's open reads it as
// one link, and the public load gives a handle every time.
TEST(RefusedHeaders, TheUndamagedFileLoads) {
    const Bytes file = OneLinkFile();
    ASSERT_EQ(HeaderRefusedByLibvorbis(file), 3);
    const SetupLayout layout = ReadSetupLayout(file);
    ASSERT_TRUE(layout.parsed);
    EXPECT_LT(layout.codebooks_end, layout.time_value);
    EXPECT_LT(layout.mapping_floor, layout.mode_mapping);
    EXPECT_EQ(OggSetupHeaderAt(file), CommentAt(file) + CommentBytes(file));
    EXPECT_TRUE(CheckPasses(file));
    OggMemorySource source{&file, 0};
    OggVorbisReader* reader = OggVorbisOpen(&source, kOggMemoryCallbacks);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(OggVorbisLinks(reader), 1);
    EXPECT_EQ(OggVorbisPcmTotal(reader, -1), 11025);
    OggVorbisClose(reader);
    const Loads loads = LoadInAChild(file);
    ASSERT_TRUE(WIFEXITED(loads.status)) << "status " << loads.status;
    EXPECT_EQ(WEXITSTATUS(loads.status), 0);
    EXPECT_EQ(loads.refused, 0);
    // Each handle holds the sound's PCM (11025 stereo 16-bit frames): the count the damaged
    // files are measured by sees what a load keeps.
    EXPECT_GE(loads.kept, std::int64_t{kLoads - 1} * 11025 * 4);
    RecordProperty("kept_bytes", std::to_string(loads.kept));
}

}  // namespace
}  // namespace sound_test
