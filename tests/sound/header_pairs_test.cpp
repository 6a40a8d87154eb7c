// The check of a chained Ogg Vorbis stream reads each link's identification and setup
// headers once for each distinct pair: two pairs whose packets, run together, give the same
// bytes are still two pairs. Link A's setup header is an encoder's S0 with a setup header
// Sbad after it (libvorbis reads S0 and ignores the rest); link B's identification header is
// the encoder's I with S0 after it (libvorbis reads its first 30 bytes), and its setup header
// is Sbad, whose first codebook's code lengths make no prefix code (the decoder's set-up
// fails on it and leaves a half-built setup that a later read divides by zero on). The
// platform's open refuses the file; the reader, had it opened, would be read to the end,
// sought to frame 0 and read again, in a child of its own.
#include <sys/wait.h>

#include <vorbis/codec.h>

#include <optional>
#include <vector>

#include "platform/audio/vorbis_check/vorbis_setup_check.h"
#include "platform/vorbis_file.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/sound/read_in_child.h"
#include "tests/sound/setup_header_fixture.h"

namespace sound_test {
namespace {

constexpr int kPairFrames = 6000;
constexpr int kSerialA = 0x4C4E4B41;
constexpr int kSerialB = 0x4C4E4B42;

Bytes Joined(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Whether libvorbis's header reader takes the three packets.
bool LibraryReads(const Headers& headers) {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    const Bytes* packets[3] = {&headers.identification, &headers.comment, &headers.setup};
    bool read = true;
    for (int i = 0; i < 3 && read; ++i) {
        ogg_packet packet = HeaderPacket(*packets[i], i);
        read = vorbis_synthesis_headerin(&info, &comment, &packet) == 0;
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return read;
}

struct Colliding {
    Bytes file;            // link A, then link B
    Bytes plain_b;         // link B with the encoder's I and Sbad
    Headers a;
    Headers b;
};

std::optional<Colliding> MakeColliding() {
    const Bytes a = EncodeStereoOggVorbis(kPairFrames, 22050, kSerialA);
    const Bytes b = EncodeStereoOggVorbis(kPairFrames, 22050, kSerialB);
    Bytes bad = b;
    if (!SetFirstCodebookLengthsToOne(bad)) return std::nullopt;
    const std::optional<Headers> headers_a = ReadHeaders(a);
    const std::optional<Headers> headers_b = ReadHeaders(b);
    const std::optional<Headers> headers_bad = ReadHeaders(bad);
    if (!headers_a || !headers_b || !headers_bad) return std::nullopt;
    // One encoder at one setting: the same I and S0 in both links.
    if (headers_a->identification != headers_b->identification || headers_a->setup != headers_b->setup) {
        return std::nullopt;
    }
    const Bytes& i = headers_a->identification;
    const Bytes& s0 = headers_a->setup;
    const Bytes& sbad = headers_bad->setup;
    Colliding colliding;
    colliding.a = *headers_a;
    colliding.a.setup = Joined(s0, sbad);
    colliding.b = *headers_b;
    colliding.b.identification = Joined(i, s0);
    colliding.b.setup = sbad;
    const Bytes link_a = FileWithHeaders(a, colliding.a);
    const Bytes link_b = FileWithHeaders(b, colliding.b);
    if (link_a.empty() || link_b.empty()) return std::nullopt;
    colliding.file = Joined(link_a, link_b);
    colliding.plain_b = Joined(link_a, bad);
    return colliding;
}

// The file as described: each link's headers are read by libvorbis's header reader, the
// two pairs run together give the same bytes, and the same chain with link B's setup
// header Sbad after the encoder's own identification header is refused by the check.
TEST(HeaderPairs, TheCollidingFileIsAsDescribed) {
    const std::optional<Colliding> colliding = MakeColliding();
    ASSERT_TRUE(colliding.has_value());
    EXPECT_TRUE(LibraryReads(colliding->a));
    EXPECT_TRUE(LibraryReads(colliding->b));
    EXPECT_EQ(Joined(colliding->a.identification, colliding->a.setup),
              Joined(colliding->b.identification, colliding->b.setup));
    EXPECT_NE(colliding->a.identification.size(), colliding->b.identification.size());
    EXPECT_FALSE(CheckPasses(colliding->plain_b));
}

// Link B's pair is not link A's: its setup header is walked and refused, and the open gives
// no reader. Had it given one, the child reads to the end (the reads fail at link B, whose
// decoder set-up fails and is left half-built), seeks to frame 0 and reads on into link B
// again (as a looping stream sound does), and ends with 2 unless the library crashes.
TEST(HeaderPairs, TwoPairsThatJoinToTheSameBytesAreBothChecked) {
    const std::optional<Colliding> colliding = MakeColliding();
    ASSERT_TRUE(colliding.has_value());
    EXPECT_FALSE(CheckPasses(colliding->file));
    // (A few thousand reads at most to the end: the file holds 2 x 6000 stereo frames.)
    const int status = ReadInAChild(colliding->file, {{ReadFrom::kWhereItIs, 10000}, {ReadFrom::kStart, 10000}}, 2);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << (WIFSIGNALED(status) ? ", signal " : "")
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace sound_test
