// A one-link file whose setup header libvorbis's header reader refuses only after its
// codebooks: after the encoder's own, a book of 65,536 entries and 14 dimensions with a
// lookup table of type 2 (917,504 values, which the reader keeps at 8 bytes each), then a
// book of lookup type 3, which it refuses; its comment header holds one comment of 5.5 MB.
// The library's open reads the comment header and every book before the one it refuses, and
// takes more than the 16 MiB a link may take before it fails; the platform's check refuses
// the file before the library sees it, and the load answers -1.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tests/sound/load_in_child.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/sound/setup_header_fixture.h"
#include "tests/support/heap_in_use.h"

namespace sound_test {
namespace {

constexpr std::uint64_t kPartWayLinkHeap = std::uint64_t{16} << 20;  // the most a link may take

// The file's three header packets, and the file (its header packets over pages of 65,025
// bytes, as large as pages are).
struct RefusedPartWayFile {
    Headers headers;
    Bytes file;
};

std::optional<RefusedPartWayFile> RefusedPartWay() {
    const Bytes tone = EncodeStereoOggVorbis(22050);
    std::optional<Headers> headers = ReadHeaders(tone);
    if (!headers) return std::nullopt;
    const std::optional<Bytes> setup =
        WithCodebooksAdded(headers->setup, {CodebookBits(14, 65536, CompleteOrderedTable(65536), 2),
                                            CodebookBits(1, 2, UnorderedTable({1, 1}, false), 3)});
    if (!setup) return std::nullopt;
    headers->setup = *setup;
    headers->comment = CommentHeader(9, 1, 5500000);
    RefusedPartWayFile made{*headers, FileWithHeadersInPages(tone, *headers, 65025)};
    if (made.file.empty()) return std::nullopt;
    return made;
}

// The most heap in use at once while libvorbisfile opens `file` straight, and whether the
// open succeeded.
struct LibraryOpen {
    bool opened = false;
    std::uint64_t peak = 0;
};

LibraryOpen OpenStraight(const Bytes& file) {
    OggMemorySource source{&file, 0};
    const ov_callbacks callbacks{&OggMemoryRead, &OggMemorySeek, nullptr, &OggMemoryTell};
    LibraryOpen open;
    ResetHeapPeak();
    auto* vorbis_file = new OggVorbis_File;
    open.opened = ov_open_callbacks(&source, vorbis_file, nullptr, 0, callbacks) == 0;
    open.peak = static_cast<std::uint64_t>(HeapPeakSinceReset());
    if (open.opened) ov_clear(vorbis_file);
    delete vorbis_file;
    return open;
}

TEST(SetupHeaderRefusedPartWay, IsRefusedBeforeTheLibraryReadsItsCodebooks) {
    const std::optional<RefusedPartWayFile> made = RefusedPartWay();
    ASSERT_TRUE(made.has_value());
    ASSERT_EQ(HeaderTheLibraryRefuses(made->headers), 2);
    const Bytes& file = made->file;
    const LibraryOpen straight = OpenStraight(file);
    EXPECT_FALSE(straight.opened);
    EXPECT_GT(straight.peak, kPartWayLinkHeap);
    RecordProperty("library_peak", std::to_string(straight.peak));
    EXPECT_FALSE(CheckPasses(file));
    EXPECT_EQ(LoadOnceInAChild(file), "-1");
}

}  // namespace
}  // namespace sound_test
