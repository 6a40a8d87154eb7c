// Setup headers whose codebooks are far larger than an encoder's, in a few bytes: an
// encoder-made mono file whose setup header gets more codebooks after its own (ordered
// length tables of a complete prefix code, used by nothing; some with a lookup table). The
// library's decoder set-up puts a table of each book's used entries on the stack and keeps
// every book's tables on the heap; the platform's check refuses a book of more than 65,536
// entries, and a setup header of more than 262,144 entries or 1,048,576 lookup values in all. At each
// bound the file loads, one past it the load gives -1; a book of 500,000, 1,000,000 or
// 8,388,607 entries gives -1 too. Each load runs in a child of its own, with and without a
// sound device, on a stack limited to the least a thread that decodes here has.
#include <sys/resource.h>
#include <sys/wait.h>

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/include/vomur.h"
#include "platform/audio/vorbis_check/vorbis_header_memory.h"
#include "platform/audio/vorbis_check/vorbis_setup_check.h"
#include "platform/vorbis_file.h"
#include "tests/sound/load_in_child.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/sound/setup_header_fixture.h"
#include "tests/support/child_under_x.h"
#include "tests/support/engine_session.h"
#include "tests/support/temp_dir.h"

namespace sound_test {
namespace {

constexpr int kFrames = 8000;

// A second of a tone, mono at 8 kHz, as the encoder writes it.
Bytes MonoFile() {
    std::vector<std::vector<float>> tone(1, std::vector<float>(kFrames));
    for (std::size_t i = 0; i < tone[0].size(); ++i) {
        tone[0][i] = 0.4f * static_cast<float>(std::sin(static_cast<double>(i) * 0.07));
    }
    return EncodeOggVorbis(tone, {8000, 0.1f, 0x424F4F4B, 0});
}

// A codebook to add: with a lookup table (type 1) or none, and a complete prefix code of
// ordered lengths.
struct Book {
    std::uint32_t dimensions;
    std::uint32_t entries;
    int lookup;
};

// What the file's own codebooks hold: entries, and values of those with a lookup table
// (entries times dimensions).
struct Own {
    std::uint64_t entries = 0;
    std::uint64_t values = 0;
};

Own OwnOf(const std::vector<CodebookLayout>& books) {
    Own own;
    for (const CodebookLayout& book : books) {
        own.entries += book.entries;
        if (book.lookup == 1 || book.lookup == 2) own.values += std::uint64_t{book.entries} * book.dimensions;
    }
    return own;
}

// Books of no lookup table, each of at most 65,536 entries, that bring the setup
// header's entries to `total`.
std::vector<Book> EntriesInAll(const Own& own, std::uint64_t total) {
    std::vector<Book> books;
    for (std::uint64_t left = total - own.entries; left > 0;) {
        const auto entries = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, 65536));
        books.push_back({1, entries, 0});
        left -= entries;
    }
    return books;
}

// A book of 16 dimensions with a lookup table of type 1 (of fewer than 2^16 entries: the
// table stores 1 value), and one of 1 entry and the dimensions left over, that bring the
// setup header's lookup values to `total`.
std::vector<Book> ValuesInAll(const Own& own, std::uint64_t total) {
    const std::uint64_t left = total - own.values;
    std::vector<Book> books{{16, static_cast<std::uint32_t>(left / 16), 1}};
    if (left % 16 != 0) books.push_back({static_cast<std::uint32_t>(left % 16), 1, 1});
    return books;
}

struct BoundCase {
    const char* name;
    std::vector<Book> (*books)(const Own& own);
    bool loads;
};

const BoundCase kBoundCases[] = {
    {"OneBookOf500000Entries", [](const Own&) { return std::vector<Book>{{1, 500000, 0}}; }, false},
    {"OneBookOf1000000Entries", [](const Own&) { return std::vector<Book>{{1, 1000000, 0}}; }, false},
    {"OneBookOf8388607Entries", [](const Own&) { return std::vector<Book>{{1, 8388607, 0}}; }, false},
    {"OneBookAtTheBookBound", [](const Own&) { return std::vector<Book>{{1, 65536, 0}}; }, true},
    {"OneBookOverTheBookBound", [](const Own&) { return std::vector<Book>{{1, 65537, 0}}; }, false},
    {"EntriesInAllAtTheBound", [](const Own& own) { return EntriesInAll(own, 262144); }, true},
    {"EntriesInAllOverTheBound", [](const Own& own) { return EntriesInAll(own, 262145); }, false},
    {"ValuesInAllAtTheBound", [](const Own& own) { return ValuesInAll(own, 1048576); }, true},
    {"ValuesInAllOverTheBound", [](const Own& own) { return ValuesInAll(own, 1048577); }, false},
};

void PrintTo(const BoundCase& c, std::ostream* out) { *out << c.name; }

struct Subject {
    Bytes file;
    Headers headers;
    Own own;
};

std::optional<Subject> MakeSubject() {
    Subject subject{MonoFile(), {}, {}};
    const std::optional<Headers> headers = ReadHeaders(subject.file);
    if (!headers) return std::nullopt;
    subject.headers = *headers;
    const std::vector<CodebookLayout> books = WalkCodebooks(headers->setup);
    if (books.empty()) return std::nullopt;
    subject.own = OwnOf(books);
    return subject;
}

// The subject with `books` added after its setup header's own; empty when they cannot be.
Bytes WithBooks(const Subject& subject, const std::vector<Book>& books) {
    std::vector<std::vector<unsigned char>> bits;
    for (const Book& book : books) {
        bits.push_back(CodebookBits(book.dimensions, book.entries, CompleteOrderedTable(book.entries), book.lookup));
    }
    const std::optional<Bytes> setup = WithCodebooksAdded(subject.headers.setup, bits);
    if (!setup) return {};
    Headers headers = subject.headers;
    headers.setup = *setup;
    return FileWithHeaders(subject.file, headers);
}

Bytes CaseFile(const BoundCase& c) {
    const std::optional<Subject> subject = MakeSubject();
    return subject ? WithBooks(*subject, c.books(subject->own)) : Bytes{};
}

// The stack the load runs on: a thread that decodes Ogg Vorbis here is the one that calls
// the engine (stream sounds and a movie's sound track are refilled by its message
// processing), whose stack is the process's stack limit, 8 MiB by default, or what a
// thread started with the default attributes gets, 2 MiB where the limit is unlimited. The
// child's main thread is limited to the least of those.
constexpr rlim_t kLoadingStack = rlim_t{2} << 20;

// The load through the public entry in a child: "-1", "-2", or "handle <frames>" for a
// handle that plays and holds that many frames; "status <n>" when the child did not reach
// its end (a crash, a sanitizer report, a leak).
std::string LoadInAChild(const Bytes& file, bool device) {
    engine_test::EngineSession session;
    session.dir().WriteFile("sound.ogg", std::string(file.begin(), file.end()));
    const std::string result_path = (session.dir().path() / "result").string();
    const int status = RunInChild([&] {
        rlimit stack{};
        if (getrlimit(RLIMIT_STACK, &stack) != 0) return 6;
        stack.rlim_cur = kLoadingStack;
        if (setrlimit(RLIMIT_STACK, &stack) != 0) return 7;
        return LoadSoundAndWriteResult("sound.ogg", device, result_path);
    }, kChildWithExitChecks);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const std::string signal = WIFSIGNALED(status) ? " (signal " + std::to_string(WTERMSIG(status)) + ")" : "";
        return "status " + std::to_string(status) + signal;
    }
    return session.dir().ReadFile("result");
}

// The three header packets libvorbis's encoder writes for `channels` at `rate` and VBR
// `quality`; nullopt where it takes no such setting.
std::optional<Headers> EncoderHeaders(int channels, int rate, float quality) {
    vorbis_info info;
    vorbis_info_init(&info);
    std::optional<Headers> headers;
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) == 0) {
        vorbis_dsp_state dsp;
        vorbis_comment comment;
        vorbis_comment_init(&comment);
        vorbis_analysis_init(&dsp, &info);
        ogg_packet packets[3];
        if (vorbis_analysis_headerout(&dsp, &comment, &packets[0], &packets[1], &packets[2]) == 0) {
            const auto bytes = [](const ogg_packet& p) { return Bytes(p.packet, p.packet + p.bytes); };
            headers = Headers{bytes(packets[0]), bytes(packets[1]), bytes(packets[2])};
        }
        vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment);
    }
    vorbis_info_clear(&info);
    return headers;
}

// Every setup header libvorbis's encoder writes (1 to 8 channels, 8 to 96 kHz, each tenth
// of its quality range) passes the check, well inside the bounds: the largest book, and the
// most entries and values in one setup header, are a ninth, a tenth and a tenth of the
// bounds or less. (The file's headers are replaced by the encoder's: the check reads the
// headers of a one-link file, not its audio.) The encoder's settings are made in a child
// that ends without the exit-time leak check: the encoder keeps blocks of its 6-channel
// setups at 44.1 and 48 kHz for good.
TEST(CodebookBounds, EverySetupHeaderOfTheEncoderPassesWellInsideTheBounds) {
    const std::optional<Subject> subject = MakeSubject();
    ASSERT_TRUE(subject.has_value());
    // The re-paging leaves an unchanged file as it was.
    EXPECT_EQ(FileWithHeaders(subject->file, subject->headers), subject->file);
    ScopedTempDir dir;
    const std::string result_path = (dir.path() / "result").string();
    const int status = RunInChild([&] {
        std::uint32_t largest_book = 0;
        Own most;
        int settings = 0;
        int refused = 0;
        int unread = 0;
        std::uint64_t most_heap = 0;
        for (const int channels : {1, 2, 3, 6, 8}) {
            for (const int rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000}) {
                for (int tenths = -1; tenths <= 10; ++tenths) {
                    const std::optional<Headers> headers =
                        EncoderHeaders(channels, rate, static_cast<float>(tenths) / 10.0f);
                    if (!headers) continue;
                    ++settings;
                    const std::vector<CodebookLayout> books = WalkCodebooks(headers->setup);
                    const Own own = OwnOf(books);
                    most.entries = std::max(most.entries, own.entries);
                    most.values = std::max(most.values, own.values);
                    for (const CodebookLayout& book : books) largest_book = std::max(largest_book, book.entries);
                    if (books.empty() || !CheckPasses(FileWithHeaders(subject->file, *headers))) ++refused;
                    // The whole setup header is read (not left to the library), well within
                    // the 16 MiB a link is held to.
                    audio::VorbisStreamShape shape;
                    audio::VorbisLinkMemory memory;
                    if (!audio::ReadVorbisIdentification(headers->identification.data(),
                                                         static_cast<long>(headers->identification.size()), &shape) ||
                        audio::ReadVorbisSetup(headers->setup.data(), static_cast<long>(headers->setup.size()), shape,
                                               {65536, 262144, 1048576}, &memory) != audio::SetupReading::kRead) {
                        ++unread;
                    }
                    most_heap = std::max(most_heap, memory.kept + memory.decoding);
                }
            }
        }
        std::ofstream(result_path) << settings << ' ' << refused << ' ' << largest_book << ' ' << most.entries << ' '
                                   << most.values << ' ' << unread << ' ' << most_heap;
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    int settings = 0, refused = -1;
    std::uint64_t largest_book = 0;
    Own most;
    int unread = -1;
    std::uint64_t most_heap = 0;
    std::istringstream(dir.ReadFile("result")) >> settings >> refused >> largest_book >> most.entries >> most.values >>
        unread >> most_heap;
    EXPECT_GE(settings, 400);
    EXPECT_EQ(refused, 0);
    EXPECT_GE(65536u, 9 * largest_book);
    EXPECT_GE(262144u, 10 * most.entries);
    EXPECT_GE(1048576u, 10 * most.values);
    EXPECT_EQ(unread, 0);
    EXPECT_LE(most_heap, (std::uint64_t{16} << 20) / 10);
    RecordProperty("largest_book", std::to_string(largest_book));
    RecordProperty("most_entries", std::to_string(most.entries));
    RecordProperty("most_values", std::to_string(most.values));
    RecordProperty("most_heap", std::to_string(most_heap));
}

class CodebookBound : public ::testing::TestWithParam<BoundCase> {};

// The added books are where the file's walk finds them, with their sizes; libvorbis's
// header reader reads the setup header; the check passes the file exactly at the bounds.
TEST_P(CodebookBound, TheCheckPassesTheFileExactlyWhenItIsWithinTheBounds) {
    const BoundCase& c = GetParam();
    const std::optional<Subject> subject = MakeSubject();
    ASSERT_TRUE(subject.has_value());
    const std::vector<Book> books = c.books(subject->own);
    const Bytes file = WithBooks(*subject, books);
    ASSERT_FALSE(file.empty());
    const std::optional<Headers> headers = ReadHeaders(file);
    ASSERT_TRUE(headers.has_value());
    const std::vector<CodebookLayout> own = WalkCodebooks(subject->headers.setup);
    const PacketBits bits(headers->setup);
    std::uint32_t count = 0;
    ASSERT_TRUE(bits.Read(7 * 8, 8, &count));
    EXPECT_EQ(count + 1, own.size() + books.size());
    EXPECT_EQ(HeaderTheLibraryRefuses(*headers), -1);
    EXPECT_EQ(CheckPasses(file), c.loads);
}

class CodebookBoundLoaded : public ::testing::TestWithParam<std::tuple<BoundCase, bool>> {};

TEST_P(CodebookBoundLoaded, LoadsOrGivesMinus1WithoutACrash) {
    const auto& [c, device] = GetParam();
    const Bytes file = CaseFile(c);
    ASSERT_FALSE(file.empty());
    const std::string expected = !c.loads ? "-1" : device ? "handle " + std::to_string(kFrames) : "-2";
    EXPECT_EQ(LoadInAChild(file, device), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, CodebookBound, ::testing::ValuesIn(kBoundCases),
                         [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Files, CodebookBoundLoaded, ::testing::Combine(::testing::ValuesIn(kBoundCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<BoundCase, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "WithDevice" : "WithoutDevice");
                         });

}  // namespace
}  // namespace sound_test
