// The heap libvorbisfile takes for a file, against what the check counts for it. The library
// opens each file straight (with no check before it), reads it through to its end, then seeks
// to each quarter of its frames (as the engine's stream sounds seek) and of its bytes (the
// seek that takes the stream's pages into a working stream of its own) and reads on a little
// from each; the most heap in use at once inside those calls, up to the close, is the file's
// peak, measured with an allocator that moves every block it grows (tests/support/
// heap_in_use.h). The check's count for a file it passes (the figure it holds to 64 MiB) is
// at least that peak and at most a quarter more, on files where one item of the headers or
// packets outweighs the rest of the count as far as it can: 64 floors of type 1 in blocks of
// 8,192 samples and in blocks of 64, 64 floors of type 0 (each of which maps a long block's
// frequencies to its scale the first time a packet of that block size uses it: a file whose
// 64 modes each use one of them), 64 residues, a page of some 60,000 bytes (the library's
// page buffer and stream grow to hold it), an audio page of some 13 KB amid smaller ones (its
// page buffer grows while the file is decoded), 100,000 empty comments, one comment of 4 MiB over
// pages of 4 KiB (as taggers write it), a setup header with 1 MiB of zero bytes after its
// framing bit over pages of 4 KiB (the stream grows to hold it while the headers are read),
// an audio packet of 1 MiB over pages of 4 KiB (the library's stream and a seek's both grow
// to hold it), and a chain of 50 links. Each case
// reports the peak, the count, their ratio, and the share of the count that its item takes
// (what the count grows by from the file without it, whose peak and count it reports too).
#include <gtest/gtest.h>

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/vorbis_check/vorbis_setup_check.h"
#include "tests/sound/audio_packet_fixture.h"
#include "tests/sound/load_in_child.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/sound/setup_header_fixture.h"
#include "tests/support/heap_in_use.h"

namespace sound_test {
namespace {

// The count is held to the peak at least, and to 5/4 of it at most.
constexpr std::uint64_t kCountOverPeakNumerator = 5;
constexpr std::uint64_t kCountOverPeakDenominator = 4;

// Seeks to each quarter of the file's frames, as the engine seeks, then to each quarter of its
// bytes and to the start of each link's data (ov_raw_seek, which takes the pages from there
// into a working stream of its own until a packet ends on a page with a granule position, as
// the seeks by frame do where the page they find gives no packet, and as the open does on its
// first link), reading on 4 reads after each; false where a seek or a read fails. A byte
// quarter that falls among a link's header pages is moved on to the link's data: the seeks by
// frame land on a link's data pages only, and so do the byte seeks they make (a byte seek onto
// a header's first page would take the header in again).
bool SeekThroughTheQuarters(OggVorbis_File* vorbis_file, std::vector<char>* pcm) {
    const std::int64_t frames = ov_pcm_total(vorbis_file, -1);
    const std::int64_t bytes = ov_raw_total(vorbis_file, -1);
    if (frames < 0 || bytes < 0) return false;
    std::vector<std::int64_t> byte_seeks;
    for (int quarter = 0; quarter < 4; ++quarter) {
        std::int64_t at = bytes * quarter / 4;
        for (int link = 0; link < vorbis_file->links; ++link) {
            if (at >= vorbis_file->offsets[link] && at < vorbis_file->dataoffsets[link]) at = vorbis_file->dataoffsets[link];
        }
        byte_seeks.push_back(at);
    }
    for (int link = 0; link < vorbis_file->links; ++link) byte_seeks.push_back(vorbis_file->dataoffsets[link]);
    const auto read_on = [&] {
        int link = 0;
        for (int reads = 0; reads < 4; ++reads) {
            if (ov_read(vorbis_file, pcm->data(), static_cast<int>(pcm->size()), 0, 2, 1, &link) < 0) return false;
        }
        return true;
    };
    for (int quarter = 0; quarter < 4; ++quarter) {
        if (ov_pcm_seek(vorbis_file, frames * quarter / 4) != 0 || !read_on()) return false;
    }
    for (const std::int64_t at : byte_seeks) {
        if (ov_raw_seek(vorbis_file, at) != 0 || !read_on()) return false;
    }
    return true;
}

// The most heap in use at once while libvorbisfile opens `file` (its record on the heap, as
// the platform's reader keeps it), reads it through with ov_read, seeks through its quarters
// and is about to close it; nullopt when the open, a seek or a read fails.
std::optional<std::uint64_t> LibraryPeakOfReadingThrough(const Bytes& file) {
    OggMemorySource source{&file, 0};
    const ov_callbacks callbacks{&OggMemoryRead, &OggMemorySeek, nullptr, &OggMemoryTell};
    std::vector<char> pcm(65536);
    ResetHeapPeak();
    auto* vorbis_file = new OggVorbis_File;
    if (ov_open_callbacks(&source, vorbis_file, nullptr, 0, callbacks) != 0) {
        delete vorbis_file;
        return std::nullopt;
    }
    long got = 0;
    int link = 0;
    while ((got = ov_read(vorbis_file, pcm.data(), static_cast<int>(pcm.size()), 0, 2, 1, &link)) > 0) {
    }
    const bool sought = got == 0 && SeekThroughTheQuarters(vorbis_file, &pcm);
    const std::int64_t peak = HeapPeakSinceReset();
    ov_clear(vorbis_file);
    delete vorbis_file;
    if (!sought) return std::nullopt;
    return static_cast<std::uint64_t>(peak);
}

// A second of a mono tone at 8 kHz, as the encoder writes it.
Bytes HeapCaseTone() { return EncodedTone(1, 8000, 0.1f, 8000, 0.07, 0x48454150); }

// The tone with its three header packets as `edit` leaves them, the header pages made again
// (in pages of 4 KiB from the comment header on); empty when the headers are not read.
template <typename Edit>
Bytes HeapCaseToneWith(Edit edit) {
    const Bytes file = HeapCaseTone();
    std::optional<Headers> headers = ReadHeaders(file);
    if (!headers || !edit(&*headers)) return {};
    return FileWithHeadersInPages(file, *headers, 4096);
}

Bytes HundredThousandEmptyComments() {
    return HeapCaseToneWith([](Headers* headers) {
        headers->comment = CommentHeader(9, 100000, 0);
        return true;
    });
}

Bytes OneFourMiBComment() {
    return HeapCaseToneWith([](Headers* headers) {
        headers->comment = CommentHeader(9, 1, 4u << 20);
        return true;
    });
}

// The decoder reads a setup header up to its framing bit and no further.
Bytes ASetupHeaderPaddedWith1MiB() {
    return HeapCaseToneWith([](Headers* headers) {
        headers->setup.resize(headers->setup.size() + (std::size_t{1} << 20), 0);
        return true;
    });
}

Bytes ChainOfFiftyLinks() { return ChainOfCopies(HeapCaseTone(), 50); }

// A second of the encoder's stereo at 44.1 kHz, and the same with its first audio packet made
// `pad` bytes longer, over pages of 16 lacing values (4,080 bytes).
Bytes StereoSecond() { return EncodeStereoOggVorbis(44100, 44100); }
Bytes StereoSecondWithItsFirstAudioPacketPadded(std::size_t pad) {
    return WithFirstAudioPacketPadded(StereoSecond(), pad, 16);
}
Bytes AnAudioPacketOf1MiB() { return StereoSecondWithItsFirstAudioPacketPadded(std::size_t{1} << 20); }

// ---- chains of two links -------------------------------------------------------------------
// The library keeps one libogg stream for all of a file's links, grown to the most any link
// asked of it, and makes a seek's working stream afresh beside it: one link's large item
// stands beside another's as the file is opened, read and sought. Each link is the tone, with
// one item, under a serial number of its own.
enum class LinkItem { kAudioPacket, kSetupPad, kComment };

// The item over pages of 255 lacing values (some 64 KiB).
Bytes ToneWith(LinkItem item, std::size_t bytes) {
    constexpr long kPageBytes = 255 * 255;
    const Bytes tone = HeapCaseTone();
    std::optional<Headers> headers = ReadHeaders(tone);
    if (!headers) return {};
    switch (item) {
        case LinkItem::kAudioPacket:
            return WithFirstAudioPacketPadded(tone, bytes, 255);
        case LinkItem::kSetupPad:
            headers->setup.resize(headers->setup.size() + bytes, 0);
            return FileWithHeadersInPages(tone, *headers, kPageBytes);
        case LinkItem::kComment:
            headers->comment = CommentHeader(9, 1, static_cast<std::uint32_t>(bytes));
            return FileWithHeadersInPages(tone, *headers, kPageBytes);
    }
    return {};
}

// The links one after another, link n under the serial number 0x434841 << 8 | n.
Bytes ChainOf(const std::vector<Bytes>& links) {
    Bytes out;
    for (std::size_t n = 0; n < links.size(); ++n) {
        if (links[n].empty()) return {};
        const std::size_t start = out.size();
        out.insert(out.end(), links[n].begin(), links[n].end());
        for (std::size_t at = start; at < out.size(); at += OggPageBytes(out, at)) {
            SetOggSerial(out, at, 0x43484100u + static_cast<std::uint32_t>(n));
        }
    }
    return out;
}

// ---- streams made whole -------------------------------------------------------------------
// The encoder writes no floor of type 0, and its packets use only its own floors and a few
// residues: these streams are made whole, with little besides the item. Mono at 8 kHz; one
// codebook (2 entries of 1 bit, one dimension, a lookup table of type 1); floors of one type
// over that book (type 0: order 1, a scale of 256 values, 6 bits of amplitude; type 1: no
// partitions, its two end posts 256 apart); residues of type 2 over no samples, of one
// partition whose class comes from that book; and modes of long blocks, mode n using
// mapping n, which uses floor n and residue n (modulo their numbers). Its audio packets are
// long blocks, packet n of mode n modulo the modes (every mode used, the first twice), each
// with an unused floor (amplitude 0, or its flag 0), so no residue is read: silence of half a
// long block a packet after the first.
struct MadeStreamShape {
    int floor_type;
    int floors;
    int residues;
    int modes;
    int short_bits;  // blocks of 2^short_bits and 2^long_bits samples
    int long_bits;
    int comment_bytes = 0;  // one comment of this many bytes, where not 0
    int audio_packets = 0;  // one more than the modes, where 0
    int audio_bytes = 0;    // each audio packet made this long with zero bytes, where not 0
    int middle_bytes = 0;   // and those of the middle page (of 16 packets) this long
    int setup_pad = 0;      // zero bytes after the setup header's framing bit
};

constexpr int kMadeStreamSerial = 0x4d414445;

Bytes MadeIdentification(const MadeStreamShape& shape) {
    Bytes packet = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    Put32(packet, 0);     // version
    packet.push_back(1);  // channels
    Put32(packet, 8000);  // rate
    for (int i = 0; i < 3; ++i) Put32(packet, 0);  // bitrates
    packet.push_back(static_cast<unsigned char>(shape.short_bits | (shape.long_bits << 4)));
    packet.push_back(1);  // framing bit
    return packet;
}

Bytes MadeSetup(const MadeStreamShape& shape) {
    std::vector<unsigned char> bits;
    for (const char byte : {'\5', 'v', 'o', 'r', 'b', 'i', 's'}) AppendBits(&bits, static_cast<unsigned char>(byte), 8);
    AppendBits(&bits, 0, 8);  // one codebook
    const std::vector<unsigned char> book = CodebookBits(1, 2, UnorderedTable({1, 1}, false), 1);
    bits.insert(bits.end(), book.begin(), book.end());
    AppendBits(&bits, 0, 6);   // one time-domain placeholder,
    AppendBits(&bits, 0, 16);  // of type 0
    AppendBits(&bits, static_cast<std::uint32_t>(shape.floors - 1), 6);
    for (int i = 0; i < shape.floors; ++i) {
        AppendBits(&bits, static_cast<std::uint32_t>(shape.floor_type), 16);
        if (shape.floor_type == 0) {
            AppendBits(&bits, 1, 8);      // order
            AppendBits(&bits, 8000, 16);  // rate
            AppendBits(&bits, 256, 16);   // scale values
            AppendBits(&bits, 6, 6);      // amplitude bits
            AppendBits(&bits, 60, 8);     // amplitude offset
            AppendBits(&bits, 0, 4);      // one book,
            AppendBits(&bits, 0, 8);      // the first
        } else {
            AppendBits(&bits, 0, 5);  // no partitions
            AppendBits(&bits, 0, 2);  // multiplier 1
            AppendBits(&bits, 8, 4);  // range bits: end posts at 0 and 256
        }
    }
    AppendBits(&bits, static_cast<std::uint32_t>(shape.residues - 1), 6);
    for (int i = 0; i < shape.residues; ++i) {
        const std::vector<unsigned char> residue = ResidueBits(2, 0, 1, 1, 0);
        bits.insert(bits.end(), residue.begin(), residue.end());
    }
    AppendBits(&bits, static_cast<std::uint32_t>(shape.modes - 1), 6);  // mappings
    for (int i = 0; i < shape.modes; ++i) {
        AppendBits(&bits, 0, 16);  // type 0
        AppendBits(&bits, 0, 1);   // one submap
        AppendBits(&bits, 0, 1);   // no coupling
        AppendBits(&bits, 0, 2);   // reserved
        AppendBits(&bits, 0, 8);   // time submap
        AppendBits(&bits, static_cast<std::uint32_t>(i % shape.floors), 8);
        AppendBits(&bits, static_cast<std::uint32_t>(i % shape.residues), 8);
    }
    AppendBits(&bits, static_cast<std::uint32_t>(shape.modes - 1), 6);
    for (int i = 0; i < shape.modes; ++i) {
        AppendBits(&bits, 1, 1);   // long blocks
        AppendBits(&bits, 0, 16);  // window type
        AppendBits(&bits, 0, 16);  // transform type
        AppendBits(&bits, static_cast<std::uint32_t>(i), 8);  // mapping
    }
    AppendBits(&bits, 1, 1);  // framing bit
    return PackBits(bits);
}

// An audio packet of mode `mode`: a long block between long blocks, its floor unused.
Bytes MadeAudioPacket(const MadeStreamShape& shape, int mode) {
    std::vector<unsigned char> bits;
    AppendBits(&bits, 0, 1);  // audio
    AppendBits(&bits, static_cast<std::uint32_t>(mode), BitsOf(static_cast<std::uint32_t>(shape.modes - 1)));
    AppendBits(&bits, 1, 1);  // long block before
    AppendBits(&bits, 1, 1);  // and after
    AppendBits(&bits, 0, shape.floor_type == 0 ? 6 : 1);
    return PackBits(bits);
}

// The stream, 16 audio packets a page.
Bytes MadeStream(const MadeStreamShape& shape) {
    ogg_stream_state stream;
    ogg_stream_init(&stream, kMadeStreamSerial);
    Bytes out;
    ogg_page page;
    const auto flush = [&] {
        while (ogg_stream_flush(&stream, &page) != 0) {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        }
    };
    const Bytes comment = CommentHeader(9, shape.comment_bytes != 0 ? 1 : 0, static_cast<std::uint32_t>(shape.comment_bytes));
    Bytes setup = MadeSetup(shape);
    setup.resize(setup.size() + static_cast<std::size_t>(shape.setup_pad), 0);
    const Bytes headers[3] = {MadeIdentification(shape), comment, setup};
    for (int i = 0; i < 3; ++i) {
        ogg_packet packet = HeaderPacket(headers[i], i);
        ogg_stream_packetin(&stream, &packet);
        if (i != 1) flush();
    }
    const int packets = shape.audio_packets != 0 ? shape.audio_packets : shape.modes + 1;
    const long samples = (1L << shape.long_bits) / 2;
    for (int n = 0; n < packets; ++n) {
        Bytes audio = MadeAudioPacket(shape, n % shape.modes);
        const int bytes = n / 16 == packets / 32 && shape.middle_bytes != 0 ? shape.middle_bytes : shape.audio_bytes;
        if (audio.size() < static_cast<std::size_t>(bytes)) audio.resize(static_cast<std::size_t>(bytes), 0);
        ogg_packet packet{};
        packet.packet = audio.data();
        packet.bytes = static_cast<long>(audio.size());
        packet.packetno = 3 + n;
        packet.granulepos = n * samples;
        packet.e_o_s = n + 1 == packets ? 1 : 0;
        ogg_stream_packetin(&stream, &packet);
        if ((n + 1) % 16 == 0) flush();
    }
    flush();
    ogg_stream_clear(&stream);
    return out;
}

// Floors of type 1 are set up whether a packet uses them or not; a floor of type 0 maps a
// block size's frequencies to its scale the first time a packet of that size uses it.
constexpr MadeStreamShape kFloors1In8192 = {1, 64, 1, 1, 6, 13};
constexpr MadeStreamShape kFloors1In64 = {1, 64, 1, 1, 6, 6};
constexpr MadeStreamShape kFloors0 = {0, 64, 1, 64, 6, 13};
constexpr MadeStreamShape kResidues = {1, 1, 64, 1, 6, 6};
// A comment that makes the page of the comment and setup headers some 60,000 bytes: the
// library's page buffer grows to hold the page, and its stream to hold the packet.
constexpr MadeStreamShape kLargePage = {1, 1, 1, 1, 6, 6, 60000};
// 768 audio packets of 200 bytes, 16 a page, but for those of the middle page, of 800 bytes:
// the library's page buffer grows to hold that page, some 13 KB, as the file is read (more
// than 64 KiB from its end, where the open reads it first), and copies what it holds as it
// grows.
constexpr MadeStreamShape kLargeAudioPage = {1, 1, 1, 1, 6, 6, 0, 768, 200, 800};

// The shape with one floor, residue and mode, and no comment.
MadeStreamShape WithOneOfEach(MadeStreamShape shape) {
    shape.floors = shape.residues = shape.modes = 1;
    shape.comment_bytes = 0;
    shape.audio_bytes = shape.middle_bytes = 0;
    return shape;
}

// ---- the cases --------------------------------------------------------------------------------

struct LibraryHeapCase {
    const char* name;
    Bytes (*make)();
    Bytes (*without)();  // the file without the case's item (its share of the count)
};

const LibraryHeapCase kLibraryHeapCases[] = {
    {"SixtyFourFloorsOfType1In8192SampleBlocks", [] { return MadeStream(kFloors1In8192); },
     [] { return MadeStream(WithOneOfEach(kFloors1In8192)); }},
    {"SixtyFourFloorsOfType1In64SampleBlocks", [] { return MadeStream(kFloors1In64); },
     [] { return MadeStream(WithOneOfEach(kFloors1In64)); }},
    {"SixtyFourFloorsOfType0UsedByLongBlocks", [] { return MadeStream(kFloors0); },
     [] { return MadeStream(WithOneOfEach(kFloors0)); }},
    {"SixtyFourResidues", [] { return MadeStream(kResidues); }, [] { return MadeStream(WithOneOfEach(kResidues)); }},
    {"APageOf60000Bytes", [] { return MadeStream(kLargePage); }, [] { return MadeStream(WithOneOfEach(kLargePage)); }},
    {"AnAudioPageOf13KB", [] { return MadeStream(kLargeAudioPage); },
     [] { return MadeStream(WithOneOfEach(kLargeAudioPage)); }},
    {"HundredThousandEmptyComments", &HundredThousandEmptyComments, &HeapCaseTone},
    {"OneFourMiBCommentOverPagesOf4KiB", &OneFourMiBComment, &HeapCaseTone},
    {"ASetupHeaderPaddedWith1MiBOverPagesOf4KiB", &ASetupHeaderPaddedWith1MiB, &HeapCaseTone},
    {"AnAudioPacketOf1MiBOverPagesOf4KiB", &AnAudioPacketOf1MiB, &StereoSecond},
    {"ChainOfFiftyLinks", &ChainOfFiftyLinks, &HeapCaseTone},
};

void PrintTo(const LibraryHeapCase& c, std::ostream* out) { *out << c.name; }

class LibraryHeap : public ::testing::TestWithParam<LibraryHeapCase> {};

TEST_P(LibraryHeap, TheCheckCountsThePeakAndAtMostAQuarterMore) {
    const LibraryHeapCase& c = GetParam();
    const Bytes file = c.make();
    ASSERT_FALSE(file.empty());
    const std::optional<std::uint64_t> counted = CheckCount(file);
    ASSERT_TRUE(counted.has_value()) << "the check refuses the file";
    const std::optional<std::uint64_t> peak = LibraryPeakOfReadingThrough(file);
    ASSERT_TRUE(peak.has_value()) << "the library does not read the file through";
    ASSERT_GT(*peak, 0u);
    const Bytes without = c.without();
    const std::optional<std::uint64_t> counted_without = CheckCount(without);
    const std::optional<std::uint64_t> peak_without = LibraryPeakOfReadingThrough(without);
    ASSERT_TRUE(counted_without.has_value() && peak_without.has_value());
    char ratio[64];
    std::snprintf(ratio, sizeof ratio, "%.3f", static_cast<double>(*counted) / static_cast<double>(*peak));
    char share[64];
    std::snprintf(share, sizeof share, "%.0f%%",
                  100.0 * static_cast<double>(*counted - std::min(*counted, *counted_without)) /
                      static_cast<double>(*counted));
    const std::string figures = std::string(c.name) + ": peak " + std::to_string(*peak) + ", counted " +
                                std::to_string(*counted) + ", ratio " + ratio + "; the item's share of the count " +
                                share + " (without it: peak " + std::to_string(*peak_without) + ", counted " +
                                std::to_string(*counted_without) + ")";
    std::cout << figures << "\n";
    RecordProperty("peak", std::to_string(*peak));
    RecordProperty("counted", std::to_string(*counted));
    RecordProperty("ratio", ratio);
    RecordProperty("share", share);
    EXPECT_GE(*counted, *peak) << figures;
    EXPECT_LE(*counted * kCountOverPeakDenominator, *peak * kCountOverPeakNumerator) << figures;
}

INSTANTIATE_TEST_SUITE_P(Files, LibraryHeap, ::testing::ValuesIn(kLibraryHeapCases),
                         [](const ::testing::TestParamInfo<LibraryHeapCase>& info) { return std::string(info.param.name); });

// The open file's page buffer grows when a read of 2 KiB would not fit beside the part of a
// page it holds. Here the buffer holds 12,230 bytes once the headers are read (the page of
// the comment and setup headers, 12,230 bytes after a first page of 58, ends with the open's
// sixth read, two reads after the buffer last grew), and a data page of `middle` bytes a
// packet, four packets a page, comes more than 64 KiB from the end.
Bytes PageBufferCase(int middle) { return MadeStream({1, 1, 1, 1, 6, 6, 0, 700, 200, middle, 12069}); }

struct PageAt {
    std::size_t start = 0;
    std::size_t bytes = 0;
};

// The largest data page (after the first two).
PageAt LargestDataPage(const Bytes& file) {
    PageAt largest;
    const std::vector<std::size_t> starts = OggPageStarts(file);
    for (std::size_t i = 2; i < starts.size(); ++i) {
        if (OggPageBytes(file, starts[i]) > largest.bytes) largest = {starts[i], OggPageBytes(file, starts[i])};
    }
    return largest;
}

// The library opens `file` and reads it through, then seeks by bytes to each of `positions`
// in turn, reading on 4 reads after each, until its page buffer grows. The most heap in use
// at once over it all, and whether the buffer grew at a seek.
struct PageBufferRun {
    std::int64_t peak = 0;
    bool grew_at_a_seek = false;
};

PageBufferRun SeekUntilThePageBufferGrows(const Bytes& file, const std::vector<std::size_t>& positions) {
    OggMemorySource source{&file, 0};
    const ov_callbacks callbacks{&OggMemoryRead, &OggMemorySeek, nullptr, &OggMemoryTell};
    std::vector<char> pcm(65536);
    PageBufferRun run;
    ResetHeapPeak();
    auto* vorbis_file = new OggVorbis_File;
    if (ov_open_callbacks(&source, vorbis_file, nullptr, 0, callbacks) != 0) {
        delete vorbis_file;
        return run;
    }
    int link = 0;
    while (ov_read(vorbis_file, pcm.data(), static_cast<int>(pcm.size()), 0, 2, 1, &link) > 0) {
    }
    const int read_through = vorbis_file->oy.storage;
    for (const std::size_t at : positions) {
        if (ov_raw_seek(vorbis_file, static_cast<ogg_int64_t>(at)) != 0) break;
        for (int reads = 0; reads < 4; ++reads) ov_read(vorbis_file, pcm.data(), static_cast<int>(pcm.size()), 0, 2, 1, &link);
        run.grew_at_a_seek = vorbis_file->oy.storage != read_through;
        if (run.grew_at_a_seek) break;
    }
    run.peak = HeapPeakSinceReset();
    ov_clear(vorbis_file);
    delete vorbis_file;
    return run;
}

// A data page of 10,471 bytes, within a read of the header page, makes the buffer grow where a
// seek lands 2,047 bytes before it (the last read of the page then brings one byte of it):
// the old block and the new stand beside everything the library holds. The check counts that
// moment. A data page of 10,067 bytes, more than a read below the header page, never makes it
// grow, wherever a seek lands in the 2 KiB before it (so wherever its reads start): the check
// need not count it.
TEST(PageBufferGrowth, ADataPageWithinAReadOfTheHeaderPageIsCountedAndOneBelowNeverGrowsIt) {
    const Bytes within = PageBufferCase(2600);
    const PageAt page = LargestDataPage(within);
    ASSERT_EQ(OggPageBytes(within, OggPageStarts(within)[1]), 12230u);
    ASSERT_EQ(page.bytes, 10471u);
    const PageBufferRun grown = SeekUntilThePageBufferGrows(within, {page.start - 2047});
    ASSERT_TRUE(grown.grew_at_a_seek);
    const std::optional<std::uint64_t> counted = CheckCount(within);
    ASSERT_TRUE(counted.has_value());
    EXPECT_GE(*counted, static_cast<std::uint64_t>(grown.peak)) << "peak " << grown.peak;

    const Bytes below = PageBufferCase(2500);
    const PageAt lower = LargestDataPage(below);
    ASSERT_EQ(lower.bytes, 10067u);
    std::vector<std::size_t> every_start;
    for (std::size_t at = lower.start - 2047; at <= lower.start; ++at) every_start.push_back(at);
    EXPECT_FALSE(SeekUntilThePageBufferGrows(below, every_start).grew_at_a_seek);
}

// Chains of two links, each with a large item: the check's count is at least the library's
// peak. A seek's working stream that takes one link's audio packet stands beside the library's
// stream grown to another link's larger comment or setup header, in either order. (The count
// may run further above the peak than for one link: a link's growing stream is counted as
// leaving its old block beside every link's heap, though the library's stream, grown by an
// earlier link, may not grow again.)
struct ChainHeapCase {
    const char* name;
    LinkItem first;
    std::size_t first_bytes;
    LinkItem second;
    std::size_t second_bytes;
};

constexpr std::size_t kMiB = std::size_t{1} << 20;

const ChainHeapCase kChainHeapCases[] = {
    {"AnAudioPacketOf1MiBThenACommentOf3MiB", LinkItem::kAudioPacket, kMiB, LinkItem::kComment, 3 * kMiB},
    {"ACommentOf3MiBThenAnAudioPacketOf1MiB", LinkItem::kComment, 3 * kMiB, LinkItem::kAudioPacket, kMiB},
    {"AnAudioPacketOf1MiBThenASetupPadOf3MiB", LinkItem::kAudioPacket, kMiB, LinkItem::kSetupPad, 3 * kMiB},
    {"ASetupPadOf3MiBThenAnAudioPacketOf1MiB", LinkItem::kSetupPad, 3 * kMiB, LinkItem::kAudioPacket, kMiB},
    {"ACommentOf1MiBThenAnAudioPacketOf3MiB", LinkItem::kComment, kMiB, LinkItem::kAudioPacket, 3 * kMiB},
    {"AnAudioPacketOf3MiBThenACommentOf1MiB", LinkItem::kAudioPacket, 3 * kMiB, LinkItem::kComment, kMiB},
    {"ASetupPadOf2MiBThenACommentOf2MiB", LinkItem::kSetupPad, 2 * kMiB, LinkItem::kComment, 2 * kMiB},
    {"TwoAudioPacketsOf2MiB", LinkItem::kAudioPacket, 2 * kMiB, LinkItem::kAudioPacket, 2 * kMiB},
};

void PrintTo(const ChainHeapCase& c, std::ostream* out) { *out << c.name; }

class ChainHeap : public ::testing::TestWithParam<ChainHeapCase> {};

TEST_P(ChainHeap, TheCheckCountsThePeak) {
    const ChainHeapCase& c = GetParam();
    const Bytes file = ChainOf({ToneWith(c.first, c.first_bytes), ToneWith(c.second, c.second_bytes)});
    ASSERT_FALSE(file.empty());
    const std::optional<std::uint64_t> counted = CheckCount(file);
    ASSERT_TRUE(counted.has_value()) << "the check refuses the file";
    const std::optional<std::uint64_t> peak = LibraryPeakOfReadingThrough(file);
    ASSERT_TRUE(peak.has_value()) << "the library does not read the file through";
    const std::string figures = std::string(c.name) + ": peak " + std::to_string(*peak) + ", counted " +
                                std::to_string(*counted);
    std::cout << figures << "\n";
    RecordProperty("peak", std::to_string(*peak));
    RecordProperty("counted", std::to_string(*counted));
    EXPECT_GE(*counted, *peak) << figures;
}

INSTANTIATE_TEST_SUITE_P(Files, ChainHeap, ::testing::ValuesIn(kChainHeapCases),
                         [](const ::testing::TestParamInfo<ChainHeapCase>& info) { return std::string(info.param.name); });

// Near the file's budget: a link whose first audio packet is 5.3 MB, one with a tag of 7.7 MB,
// then `tags` links with a tag of 7.0 MB each, the items over pages of 255 lacing values. With
// six, the library takes more than 64 MiB (a seek's working stream holding the packet beside
// the library's stream grown to the largest tag): the check refuses the file, and so does the
// engine's load. With five, the check passes it, counting at least the library's peak.
Bytes ChainNearTheFileBudget(int tags) {
    std::vector<Bytes> links = {ToneWith(LinkItem::kAudioPacket, 5300000), ToneWith(LinkItem::kComment, 7700000)};
    for (int n = 0; n < tags; ++n) links.push_back(ToneWith(LinkItem::kComment, 7000000));
    return ChainOf(links);
}

TEST(ChainNearTheFileBudget, APeakPast64MiBIsRefusedAndOneWithinIsCounted) {
    constexpr std::uint64_t kFileBudget = std::uint64_t{64} << 20;
    const Bytes refused = ChainNearTheFileBudget(6);
    ASSERT_FALSE(refused.empty());
    const std::optional<std::uint64_t> refused_peak = LibraryPeakOfReadingThrough(refused);
    ASSERT_TRUE(refused_peak.has_value());
    std::cout << "six tags: peak " << *refused_peak << "\n";
    EXPECT_GT(*refused_peak, kFileBudget);
    EXPECT_EQ(CheckCount(refused), std::nullopt);
    EXPECT_EQ(LoadOnceInAChild(refused), "-1");
    const Bytes passed = ChainNearTheFileBudget(5);
    const std::optional<std::uint64_t> counted = CheckCount(passed);
    ASSERT_TRUE(counted.has_value());
    const std::optional<std::uint64_t> peak = LibraryPeakOfReadingThrough(passed);
    ASSERT_TRUE(peak.has_value());
    std::cout << "five tags: peak " << *peak << ", counted " << *counted << "\n";
    EXPECT_GE(*counted, *peak);
    EXPECT_LE(*counted, kFileBudget);
}

// An audio packet of 7,700 KiB over pages of 4 KiB: the library's stream grows to hold it
// whole, and so does the working stream of a seek that lands on its pages, beside it, each
// copying what it holds into a larger block as it grows (as the case of 1 MiB above shows):
// some 23 MiB in all, past the 16 MiB a link may take. The check refuses the file.
TEST(LibraryHeapOfALargeAudioPacket, OneOf7700KiBIsRefused) {
    const Bytes file = StereoSecondWithItsFirstAudioPacketPadded(std::size_t{7700} << 10);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(CheckCount(file), std::nullopt);
    EXPECT_EQ(LoadOnceInAChild(file), "-1");
}

}  // namespace
}  // namespace sound_test
