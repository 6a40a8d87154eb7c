// Where the platform's open of an Ogg Vorbis stream looks for the stream's end. The library's
// open takes the last page that starts in the source's last 64 KiB as the end, and a stream
// whose end is a page of its first link's one stream as that one link; the check then reads
// no later link's headers there. Where the last 64 KiB hold no page,
// or begin before a stream that starts past 0, or the end cannot be sought, the check walks
// every page instead. Each file here puts another link's pages before the first link's last
// page: the walk refuses them (a page of a stream the later link did not start), so the open
// gives a reader exactly where the check took the file as one link, and the library then
// counts one link.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/vorbis_check/vorbis_setup_check.h"
#include "platform/vorbis_file.h"
#include "tests/sound/ogg_fixture.h"

namespace sound_test {
namespace {

constexpr std::size_t kEndPiece = 65536;

// A second of stereo (the first link, pages of four packets), with a short link of another
// serial number put before its last page.
Bytes OtherLinkBeforeTheLastPage() {
    Bytes file = EncodeStereoOggVorbis(22050);
    const Bytes other = EncodeStereoOggVorbis(5000, 22050, 0x4F544852);
    const std::size_t last = OggPageStarts(file).back();
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(last), other.begin(), other.end());
    return file;
}

// `stream` after `before` bytes 'x' and before `after` zero bytes.
Bytes Padded(const Bytes& stream, std::size_t before, std::size_t after) {
    Bytes file(before, 'x');
    file.insert(file.end(), stream.begin(), stream.end());
    file.resize(file.size() + after, 0);
    return file;
}

// The platform's open of `file` from `start`: -1 when it refuses it, otherwise the links
// the library counts.
int OpenedLinks(const Bytes& file, std::int64_t start) {
    OggMemorySource source{&file, start};
    OggVorbisReader* reader = OggVorbisOpen(&source, kOggMemoryCallbacks);
    if (reader == nullptr) return -1;
    const int links = OggVorbisLinks(reader);
    OggVorbisClose(reader);
    return links;
}

struct EndCase {
    std::string name;
    Bytes file;
    std::int64_t start;  // where the source stands when the open begins
    int links;           // 1: taken as one link; -1: walked, and refused
};

std::vector<EndCase> EndCases() {
    const Bytes stream = OtherLinkBeforeTheLastPage();
    const std::size_t last = OggPageStarts(stream).back();
    // Zero bytes after the stream that make the last 64 KiB begin `offset` bytes after the
    // last page's start.
    auto after = [&](long offset) {
        return static_cast<std::size_t>(static_cast<long>(last + kEndPiece) + offset) - stream.size();
    };
    // 70,000 bytes in all, the stream at their end: the last 64 KiB begin at 4,464.
    const std::size_t large_before = 70000 - stream.size();
    const Bytes large = Padded(stream, large_before, 0);
    return {
        {"LastPieceBeginsAByteBeforeTheLastPage", Padded(stream, 0, after(-1)), 0, 1},
        {"LastPieceBeginsAtTheLastPage", Padded(stream, 0, after(0)), 0, 1},
        {"LastPieceBeginsAByteIntoTheLastPage", Padded(stream, 0, after(1)), 0, -1},
        {"FileUnder64KiB", stream, 0, 1},
        {"FileUnder64KiBWithBytesBeforeTheStream", Padded(stream, 10, 0), 0, 1},
        {"StreamUnder64KiBStartingPast0", Padded(stream, 10, 0), 10, -1},
        {"StreamUnder64KiBStartingAt1", Padded(stream, 10, 0), 1, -1},
        {"LargeFileFrom0", large, 0, 1},
        {"LargeFileFrom1", large, 1, 1},
        {"LargeFileFromTheByteBeforeTheLastPiece", large, 4463, 1},
        {"LargeFileFromTheLastPiecesStart", large, 4464, 1},
        {"LargeFileFromTheByteAfterTheLastPiecesStart", large, 4465, -1},
        {"LargeFileFromTheStreamsStart", large, static_cast<std::int64_t>(large_before), -1},
    };
}

TEST(OggStreamEnd, TheLastPageIsLookedForInTheLast64KiBOfTheStream) {
    const Bytes stream = OtherLinkBeforeTheLastPage();
    // The stream under 64 KiB with 10 bytes before it; in the large file, it starts past
    // where the last 64 KiB begin.
    ASSERT_LT(stream.size() + 10, kEndPiece);
    ASSERT_GT(70000 - stream.size(), 70000 - kEndPiece + 1);
    for (const EndCase& c : EndCases()) {
        EXPECT_EQ(OpenedLinks(c.file, c.start), c.links) << c.name << ", " << c.file.size() << " bytes";
    }
}

// A source whose end cannot be sought (its other seeks work): no end is found, every page
// is walked. The file with another link's pages before its last page is refused; the same
// first link alone passes. The source is put back where it was.
TEST(OggStreamEnd, EveryPageIsWalkedWhenTheEndCannotBeSought) {
    const OggVorbisCallbacks no_seek_to_the_end = {&OggMemoryRead,
                                                   [](void* source, std::int64_t offset, int origin) {
                                                       if (origin == SEEK_END) return -1;
                                                       return OggMemorySeek(source, offset, origin);
                                                   },
                                                   nullptr, &OggMemoryTell};
    const Bytes alone = EncodeStereoOggVorbis(22050);
    const Bytes other_before_last = OtherLinkBeforeTheLastPage();
    struct Case {
        const char* name;
        const Bytes* file;
        bool decodable;
    };
    for (const Case& c : {Case{"the first link alone", &alone, true},
                          Case{"another link before the last page", &other_before_last, false}}) {
        OggMemorySource source{c.file, 0};
        EXPECT_EQ(audio::VorbisStreamDecodable(&source, no_seek_to_the_end), c.decodable) << c.name;
        EXPECT_EQ(source.at, 0) << c.name;
        OggMemorySource sought{c.file, 0};
        EXPECT_TRUE(audio::VorbisStreamDecodable(&sought, kOggMemoryCallbacks)) << c.name << ", end sought";
    }
}

}  // namespace
}  // namespace sound_test
