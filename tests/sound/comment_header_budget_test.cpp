// The comment header counts toward a link's heap. libvorbis allocates the vendor string, two
// tables of the comments (from their count) and each comment on its own, so an empty comment
// is 4 bytes of file and some 48 bytes of heap; libogg's stream grows to hold the whole packet
// and keeps that size until the file is closed. The check reads the comment header from the
// pages' bytes as they come and refuses the file as soon as what the library would take for
// the link passes 16 MiB, so that neither it nor the library takes more: a one-link file of
// 3,000,000 empty comments, one of a 40 MiB comment, one whose setup header has 17 MiB of zero
// bytes after its framing bit (the library reads to the bit, libogg holds the whole packet),
// and a chain whose second link holds 1,515,000 empty comments are refused; a 1 MiB picture
// tag, as a tagger pages it, loads. Its reading of a comment header agrees with the library's
// on what the library reads.
#include <gtest/gtest.h>
#include <vorbis/codec.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/vorbis_check/vorbis_comment_reading.h"
#include "platform/vorbis_file.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/sound/setup_header_fixture.h"

namespace sound_test {
namespace {

constexpr int kCommentToneFrames = 8000;

// A second of a mono 8 kHz tone as the encoder writes it, in the stream `serial`.
Bytes CommentTone(int serial) { return EncodedTone(1, 8000, 0.1f, kCommentToneFrames, 0.05, serial); }

// The tone with its comment header, or its setup header, put in place of its own, paged as a
// tagger pages them.
Bytes ToneWithComment(const Bytes& comment, int serial = 0x434F4D4D) {
    const Bytes tone = CommentTone(serial);
    std::optional<Headers> headers = ReadHeaders(tone);
    if (!headers) return {};
    headers->comment = comment;
    return FileWithHeadersInPages(tone, *headers, 4096);
}

Bytes ToneWithSetupPadded(std::size_t zero_bytes) {
    const Bytes tone = CommentTone(0x50414421);
    std::optional<Headers> headers = ReadHeaders(tone);
    if (!headers) return {};
    headers->setup.insert(headers->setup.end(), zero_bytes, 0);
    return FileWithHeadersInPages(tone, *headers, 4096);
}

// The frames of PCM the platform's reader gives for the file, read through; -1 when it does
// not open it or a read fails.
std::int64_t FramesRead(const Bytes& file) {
    OggMemorySource source{&file, 0};
    OggVorbisReader* reader = OggVorbisOpen(&source, kOggMemoryCallbacks);
    if (reader == nullptr) return -1;
    std::vector<char> buffer(65536);
    std::int64_t bytes = 0;
    long got = 0;
    int link = 0;
    while ((got = OggVorbisRead(reader, buffer.data(), static_cast<int>(buffer.size()), &link)) > 0) bytes += got;
    OggVorbisClose(reader);
    return got < 0 ? -1 : bytes / 2;
}

struct CommentFileCase {
    const char* name;
    Bytes (*file)();
    std::int64_t frames;  // read through; -1: refused
};

const CommentFileCase kCommentFileCases[] = {
    {"ThreeMillionEmptyComments", [] { return ToneWithComment(CommentHeader(0, 3000000, 0)); }, -1},
    {"OneCommentOf40MiB", [] { return ToneWithComment(CommentHeader(0, 1, 40u << 20)); }, -1},
    {"SeventeenMiBAfterTheSetupHeadersFramingBit", [] { return ToneWithSetupPadded(17u << 20); }, -1},
    {"ChainWhoseSecondLinkHolds1515000EmptyComments",
     [] {
         Bytes chain = CommentTone(0x4C494E31);
         const Bytes second = ToneWithComment(CommentHeader(0, 1515000, 0), 0x4C494E32);
         if (second.empty()) return Bytes{};
         chain.insert(chain.end(), second.begin(), second.end());
         return chain;
     },
     -1},
    {"APictureTagOf1MiB", [] { return ToneWithComment(CommentHeader(20, 1, 1u << 20)); }, kCommentToneFrames},
    {"ThirtyThousandShortComments", [] { return ToneWithComment(CommentHeader(20, 30000, 20)); }, kCommentToneFrames},
};

void PrintTo(const CommentFileCase& c, std::ostream* out) { *out << c.name; }

class CommentHeaderBudget : public ::testing::TestWithParam<CommentFileCase> {};

TEST_P(CommentHeaderBudget, TheFileLoadsWithinTheBudgetOrIsRefused) {
    const CommentFileCase& c = GetParam();
    const Bytes file = c.file();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(FramesRead(file), c.frames);
}

INSTANTIATE_TEST_SUITE_P(Files, CommentHeaderBudget, ::testing::ValuesIn(kCommentFileCases),
                         [](const ::testing::TestParamInfo<CommentFileCase>& info) { return std::string(info.param.name); });

// A comment header too large for the budget is refused from its first pages: a 10 MiB picture
// tag (which would take some 21 MiB) costs the platform's open a few of its 4 KiB pages, not
// the file. A 1 MiB one is read once by the check and once by the library.
TEST(CommentHeaderBudgetReads, ALargeCommentIsReadOnceOrRefusedAtItsStart) {
    const Bytes large = ToneWithComment(CommentHeader(20, 1, 10u << 20));
    ASSERT_GT(large.size(), 10u << 20);
    OggMemorySource large_source{&large, 0};
    EXPECT_EQ(OggVorbisOpen(&large_source, kOggMemoryCallbacks), nullptr);
    EXPECT_LT(large_source.read, 65536);

    const Bytes picture = ToneWithComment(CommentHeader(20, 1, 1u << 20));
    OggMemorySource source{&picture, 0};
    OggVorbisReader* reader = OggVorbisOpen(&source, kOggMemoryCallbacks);
    ASSERT_NE(reader, nullptr);
    OggVorbisClose(reader);
    // The file once (the check), the comment once more (the library's headers), and the
    // last 64 KiB for each.
    const auto size = static_cast<std::int64_t>(picture.size());
    EXPECT_GT(source.read, size + (1 << 20));
    EXPECT_LT(source.read, size + (1 << 20) + 3 * 65536);
}

// libvorbis's header reader on a comment header, after the tone's identification header.
bool LibraryReadsComment(const Bytes& identification, const Bytes& comment) {
    vorbis_info info;
    vorbis_comment tags;
    vorbis_info_init(&info);
    vorbis_comment_init(&tags);
    ogg_packet id = HeaderPacket(identification, 0);
    ogg_packet packet = HeaderPacket(comment, 1);
    const bool read = vorbis_synthesis_headerin(&info, &tags, &id) == 0 &&
                      vorbis_synthesis_headerin(&info, &tags, &packet) == 0;
    vorbis_comment_clear(&tags);
    vorbis_info_clear(&info);
    return read;
}

// The check's reading of the packet, fed in pieces of `piece` bytes.
bool CheckReadsComment(const Bytes& comment, std::size_t piece) {
    audio::VorbisCommentReading reading;
    for (std::size_t at = 0; at < comment.size(); at += piece) {
        reading.Take(comment.data() + at, std::min(piece, comment.size() - at));
    }
    return reading.Readable();
}

// Comment headers whole, cut at every byte, with every byte's bits flipped one at a time, and
// with lengths at and past what the packet holds: the check's reading and the library's agree
// on every one, however the bytes come.
TEST(CommentHeaderReading, AgreesWithTheLibrarysReader) {
    const std::optional<Headers> tone = ReadHeaders(CommentTone(0x41475245));
    ASSERT_TRUE(tone.has_value());
    std::vector<Bytes> packets = {tone->comment, CommentHeader(0, 0, 0), CommentHeader(3, 2, 5),
                                  CommentHeader(0, 3, 0, false)};
    const std::size_t whole = packets.size();
    // Lengths at the packet's end and past it (the vendor's, the count's, a comment's), and
    // lengths of 2^31 and more, which the library reads as negative.
    const auto with_field = [](Bytes packet, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) packet[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
        return packet;
    };
    const Bytes base = CommentHeader(3, 2, 5);  // vendor length at 7, count at 14, lengths at 18 and 27
    const std::uint32_t size = static_cast<std::uint32_t>(base.size());
    for (const std::uint32_t value : {size - 11, size - 10, size - 8, size - 7, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        packets.push_back(with_field(base, 7, value));
    }
    for (const std::uint32_t value : {2u, 3u, (size - 18) / 4, (size - 18) / 4 + 1, 0x80000000u}) {
        packets.push_back(with_field(base, 14, value));
    }
    for (const std::uint32_t value : {5u, 6u, size - 22, size - 21, 0x80000000u}) {
        packets.push_back(with_field(base, 27, value));
    }
    for (std::size_t p = 0; p < whole; ++p) {
        for (std::size_t cut = 0; cut < packets[p].size(); ++cut) {
            packets.emplace_back(packets[p].begin(), packets[p].begin() + static_cast<long>(cut));
        }
        for (std::size_t byte = 0; byte < std::min<std::size_t>(packets[p].size(), 64); ++byte) {
            for (int bit = 0; bit < 8; ++bit) {
                Bytes flipped = packets[p];
                flipped[byte] ^= static_cast<unsigned char>(1 << bit);
                packets.push_back(flipped);
            }
        }
    }
    int readable = 0;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const bool library = LibraryReadsComment(tone->identification, packets[i]);
        readable += library ? 1 : 0;
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
            ASSERT_EQ(CheckReadsComment(packets[i], piece), library) << "packet " << i << ", pieces of " << piece;
        }
    }
    // (Both kinds are among them.)
    EXPECT_GT(readable, 100);
    EXPECT_LT(readable, static_cast<int>(packets.size()) - 100);
}

}  // namespace
}  // namespace sound_test
