// The search for an Ogg stream's last page, against the same search made with libogg as
// the Vorbis library's open makes it: the last 64 KiB fed to a sync state in chunks of
// varying sizes, ogg_sync_pageseek called until it asks for more after each chunk, and the
// serial number of the last page it returns kept. Hand-made files with the answer written
// out, then encoder-made files (one link and chains, below and above 64 KiB) and thousands
// of deterministic damages to their last 64 KiB: the same page found, or none, each time.
#include "platform/audio/ogg_page_search.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/sound/ogg_fixture.h"

namespace sound_test {
namespace {

constexpr long kPieceBytes = 65536;

struct PageFound {
    bool found = false;
    int serial = 0;
    bool operator==(const PageFound& other) const { return found == other.found && (!found || serial == other.serial); }
};

std::ostream& operator<<(std::ostream& out, const PageFound& page) {
    if (!page.found) return out << "no page";
    char text[32];
    std::snprintf(text, sizeof text, "serial 0x%08X", static_cast<unsigned>(page.serial));
    return out << text;
}

// The library's search: from max(end - 64 KiB, 0) to the end, through libogg's page search,
// fed in chunks whose sizes `chunks` draws (the result must not depend on them).
PageFound LiboggLastPage(const Bytes& file, std::mt19937& chunks) {
    const std::size_t begin = file.size() > static_cast<std::size_t>(kPieceBytes) ? file.size() - kPieceBytes : 0;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    PageFound last;
    for (std::size_t at = begin; at < file.size();) {
        // Mostly chunks of a few KiB, now and then a tiny one that ends inside a header.
        const std::size_t wanted = chunks() % 8 == 0 ? 1 + chunks() % 40 : 500 + chunks() % 6000;
        const std::size_t chunk = std::min(wanted, file.size() - at);
        char* buffer = ogg_sync_buffer(&sync, static_cast<long>(chunk));
        if (buffer == nullptr) break;
        std::memcpy(buffer, file.data() + at, chunk);
        ogg_sync_wrote(&sync, static_cast<long>(chunk));
        at += chunk;
        ogg_page page;
        for (long more; (more = ogg_sync_pageseek(&sync, &page)) != 0;) {
            if (more > 0) last = {true, ogg_page_serialno(&page)};
        }
    }
    ogg_sync_clear(&sync);
    return last;
}

// A source over bytes in memory that hands out at most `most` bytes a read.
struct MemorySource {
    const Bytes* bytes;
    long position;
    std::size_t most;
};

std::size_t ReadMemory(void* buffer, std::size_t size, std::size_t count, void* source) {
    auto* s = static_cast<MemorySource*>(source);
    if (size == 0) return 0;
    const std::size_t left = s->bytes->size() - static_cast<std::size_t>(s->position);
    const std::size_t items = std::min({count, left / size, std::max<std::size_t>(s->most / size, 1)});
    if (items > 0) std::memcpy(buffer, s->bytes->data() + s->position, items * size);
    s->position += static_cast<long>(items * size);
    return items;
}

int SeekMemory(void* source, std::int64_t offset, int origin) {
    auto* s = static_cast<MemorySource*>(source);
    const std::int64_t base = origin == SEEK_SET   ? 0
                              : origin == SEEK_CUR ? s->position
                                                   : static_cast<std::int64_t>(s->bytes->size());
    const std::int64_t to = base + offset;
    if (to < 0 || to > static_cast<std::int64_t>(s->bytes->size())) return -1;
    s->position = static_cast<long>(to);
    return 0;
}

int CloseMemory(void*) { return 0; }
long TellMemory(void* source) { return static_cast<MemorySource*>(source)->position; }

const OggVorbisCallbacks kMemoryCallbacks = {&ReadMemory, &SeekMemory, &CloseMemory, &TellMemory};

PageFound SearchedLastPage(const Bytes& file, long start = 0, long position = 0, std::size_t most = 1 << 20) {
    MemorySource source{&file, position, most};
    PageFound page;
    page.found = audio::OggLastPageSerial(&source, kMemoryCallbacks, start, &page.serial);
    return page;
}

std::uint32_t Serial(const Bytes& file, std::size_t page) {
    std::uint32_t serial = 0;
    for (std::size_t i = 0; i < 4; ++i) serial |= std::uint32_t{file[page + kOggSerialAt + i]} << (8 * i);
    return serial;
}

// A page of `serial` with a body of `body_bytes` bytes drawn from `seed` (at most 65,025),
// laced as whole segments and a last short one, with its checksum right.
Bytes MakePage(std::uint32_t serial, std::size_t body_bytes, std::uint32_t seed, unsigned char version = 0) {
    Bytes page = {'O', 'g', 'g', 'S', version, 0};
    for (int i = 0; i < 8; ++i) page.push_back(static_cast<unsigned char>(i == 0 ? seed & 0x3F : 0));  // granule
    Put32(page, serial);
    Put32(page, seed & 0xFFFF);  // sequence number
    Put32(page, 0);              // checksum, set below
    const std::size_t segments = body_bytes / 255 + (body_bytes % 255 != 0 ? 1 : 0);
    page.push_back(static_cast<unsigned char>(segments));
    for (std::size_t i = 0; i < segments; ++i) {
        page.push_back(static_cast<unsigned char>(i + 1 < segments || body_bytes % 255 == 0 ? 255 : body_bytes % 255));
    }
    std::mt19937 body(seed);
    for (std::size_t i = 0; i < body_bytes; ++i) page.push_back(static_cast<unsigned char>(body() >> 24));
    SetOggPageCrc(page, 0);
    return page;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

Bytes Filled(std::size_t count, unsigned char byte = 0) { return Bytes(count, byte); }
Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }

Bytes WithByte(Bytes bytes, std::size_t at, unsigned char value) {
    bytes[at] = value;
    return bytes;
}

// `outer` with `inner` written over its body from `at` (counted from the body's start),
// and the outer page's checksum made right again or left as it was.
Bytes WithPageInside(Bytes outer, const Bytes& inner, std::size_t at, bool fix_checksum) {
    const std::size_t body = kOggPageHeaderBytes + outer[26] + at;
    std::copy(inner.begin(), inner.end(), outer.begin() + static_cast<long>(body));
    if (fix_checksum) SetOggPageCrc(outer, 0);
    return outer;
}

constexpr std::uint32_t kA = 0x0A0B0C0D;
constexpr std::uint32_t kB = 0x1A1B1C1D;
constexpr std::uint32_t kC = 0x2A2B2C2D;

struct HandCase {
    const char* name;
    std::function<Bytes()> make;
    PageFound expected;
};

const PageFound kNone = {false, 0};
PageFound Found(std::uint32_t serial) { return {true, static_cast<int>(serial)}; }

// A page of 60,263 bytes holding a page of kB 50,000 bytes into its body, after 1,000 zero
// bytes and before `after` zero bytes: with 6,000 after, the outer page starts 727 bytes
// before the last 64 KiB, which begin inside it; with 5,000 it starts 273 bytes after.
Bytes StraddlingPage(std::size_t after) {
    return Join(
        {Filled(1000), WithPageInside(MakePage(kA, 60000, 11), MakePage(kB, 40, 12), 50000, true), Filled(after)});
}

const HandCase kHandCases[] = {
    {"Empty", [] { return Bytes(); }, kNone},
    {"TwentySixBytesOfABarePage",
     [] {
         Bytes file = MakePage(kA, 0, 1);
         file.resize(26);
         return file;
     },
     kNone},
    {"BarePageOfTwentySevenBytes", [] { return MakePage(kA, 0, 1); }, Found(kA)},
    {"BarePageWithAWrongChecksum", [] { return WithByte(MakePage(kA, 0, 1), 22, 0x5A); }, kNone},
    {"VersionByteNotChecked", [] { return MakePage(kA, 10, 2, 7); }, Found(kA)},
    {"ORunBeforeAPage",
     [] {
         return Join({Filled(100, 'O'), MakePage(kA, 50, 3)});
     },
     Found(kA)},
    {"BrokenCapturesBeforeAPage",
     [] {
         return Join({Text("OgOggOggOOg"), MakePage(kA, 50, 3)});
     },
     Found(kA)},
    {"LastOfTwoSerials",
     [] {
         return Join({MakePage(kA, 300, 4), MakePage(kB, 20, 5)});
     },
     Found(kB)},
    {"CaptureWithoutAPageAfterTheLast",
     [] {
         return Join({MakePage(kA, 300, 4), MakePage(kB, 20, 5), Text("OggS"), Filled(40)});
     },
     Found(kB)},
    {"ShortCaptureAfterTheLast",
     [] {
         return Join({MakePage(kA, 300, 4), Text("OggS"), Filled(10)});
     },
     Found(kA)},
    {"SegmentTableReachingPastTheEndHidesLaterPages",
     [] {
         return Join({MakePage(kA, 300, 4), WithByte(MakePage(kB, 10, 6), 26, 255), MakePage(kC, 60, 7)});
     },
     Found(kA)},
    {"BodyReachingPastTheEndHidesLaterPages",
     [] {
         return Join({MakePage(kA, 300, 4), WithByte(MakePage(kB, 10, 6), 27, 200), MakePage(kC, 60, 7)});
     },
     Found(kA)},
    {"OnlyPageReachingPastTheEnd", [] { return WithByte(MakePage(kA, 10, 6), 26, 255); }, kNone},
    {"DamagedPageShowsThePageInsideIt",
     [] { return WithPageInside(MakePage(kA, 400, 8), MakePage(kB, 50, 9), 100, false); }, Found(kB)},
    {"WholePageSwallowsThePageInsideIt",
     [] { return WithPageInside(MakePage(kA, 400, 8), MakePage(kB, 50, 9), 100, true); }, Found(kA)},
    {"PageStraddlingTheStartOfTheLastPieceShowsThePageInsideIt", [] { return StraddlingPage(6000); }, Found(kB)},
    {"PageStartingInsideTheLastPieceSwallowsThePageInsideIt", [] { return StraddlingPage(5000); }, Found(kA)},
    {"Exactly65536BytesWithThePageAt0",
     [] {
         Bytes file = MakePage(kA, 30000, 10);
         file.resize(65536);
         return file;
     },
     Found(kA)},
    {"Exactly65537BytesWithThePageAt1",
     [] {
         Bytes file = Join({Filled(1), MakePage(kA, 30000, 10)});
         file.resize(65537);
         return file;
     },
     Found(kA)},
    {"Exactly65537BytesWithThePageAt0",
     [] {
         Bytes file = MakePage(kA, 30000, 10);
         file.resize(65537);
         return file;
     },
     kNone},
};

// Hand-made files with the answer worked out: the search gives it, and so does the
// reference (which checks the reference too).
TEST(OggLastPage, HandMadeFilesGiveTheWorkedOutPage) {
    std::mt19937 chunks(0x4C415354);
    for (const HandCase& c : kHandCases) {
        const Bytes file = c.make();
        EXPECT_EQ(LiboggLastPage(file, chunks), c.expected) << c.name;
        EXPECT_EQ(SearchedLastPage(file), c.expected) << c.name;
        EXPECT_EQ(SearchedLastPage(file, 0, static_cast<long>(file.size()), 7), c.expected)
            << c.name << ", short reads";
    }
}

// Where the stream starts in the source: the search is made when the last 64 KiB begin at
// or after that place, or when the stream starts at 0; otherwise it gives no page.
TEST(OggLastPage, NoPageWhenTheLastPieceWouldBeginBeforeTheStream) {
    const Bytes pages = Join({MakePage(kA, 300, 4), MakePage(kB, 20, 5)});
    const Bytes small = Join({Filled(10, 'x'), pages});
    Bytes large = Join({Filled(70000 - pages.size(), 'x'), pages});
    ASSERT_EQ(large.size(), 70000u);  // the last 64 KiB begin at 4,464
    struct StartCase {
        const Bytes* file;
        long start;
        PageFound expected;
    };
    const StartCase cases[] = {
        {&pages, 0, Found(kB)}, {&small, 0, Found(kB)}, {&small, 10, kNone},       {&small, 1, kNone},
        {&large, 0, Found(kB)}, {&large, 1, Found(kB)}, {&large, 4463, Found(kB)}, {&large, 4464, Found(kB)},
        {&large, 4465, kNone},  {&large, 69999, kNone},
    };
    for (const StartCase& c : cases) {
        EXPECT_EQ(SearchedLastPage(*c.file, c.start, c.start), c.expected)
            << c.file->size() << " bytes, stream from " << c.start;
    }
}

// Sources that cannot be sought or told, or give no bytes, give no page.
TEST(OggLastPage, NoPageFromASourceThatFails) {
    const Bytes file = Join({MakePage(kA, 300, 4), MakePage(kB, 20, 5)});
    const OggVorbisCallbacks no_seek = {&ReadMemory, [](void*, std::int64_t, int) { return -1; }, &CloseMemory,
                                        &TellMemory};
    const OggVorbisCallbacks no_tell = {&ReadMemory, &SeekMemory, &CloseMemory, [](void*) { return -1L; }};
    const OggVorbisCallbacks no_read = {[](void*, std::size_t, std::size_t, void*) { return std::size_t{0}; },
                                        &SeekMemory, &CloseMemory, &TellMemory};
    for (const OggVorbisCallbacks* callbacks : {&no_seek, &no_tell, &no_read}) {
        MemorySource source{&file, 0, 1 << 20};
        int serial = 0;
        EXPECT_FALSE(audio::OggLastPageSerial(&source, *callbacks, 0, &serial));
    }
}

// ---- Encoder-made files and their damages ----

Bytes Tones(int channels, int rate, int frames, int serial, int packets_per_page, float quality) {
    std::vector<std::vector<float>> samples(static_cast<std::size_t>(channels),
                                            std::vector<float>(static_cast<std::size_t>(frames)));
    // Noise under the tones, so that a few seconds take more than 64 KiB.
    std::mt19937 noise(static_cast<std::uint32_t>(serial));
    for (std::size_t c = 0; c < samples.size(); ++c) {
        for (std::size_t i = 0; i < samples[c].size(); ++i) {
            const double tone = 0.3 * std::sin(static_cast<double>(i) * 0.013 * (c + 1) + serial % 5);
            samples[c][i] = static_cast<float>(tone + 0.1 * (static_cast<double>(noise() % 2001) / 1000.0 - 1.0));
        }
    }
    return EncodeOggVorbis(samples, {rate, quality, serial, packets_per_page});
}

struct BaseFile {
    std::string name;
    Bytes bytes;
    bool large;  // longer than 64 KiB
};

// One link and chains of several serials, small and larger than 64 KiB, in small pages and
// in pages as libogg fills them, and a file of large made-up pages of two serials.
std::vector<BaseFile> BaseFiles() {
    std::vector<BaseFile> files;
    files.push_back({"small one link", EncodeStereoOggVorbis(8000), false});
    files.push_back({"large one link", Tones(2, 44100, 44100 * 6, 0x5E1A0001, 4, 0.4f), true});
    files.push_back({"large one link, full pages", Tones(2, 44100, 44100 * 6, 0x5E1A0002, 0, 0.4f), true});
    files.push_back({"small chain of three",
                     Join({Tones(2, 22050, 6000, 0x5E1A0011, 4, 0.1f), Tones(1, 22050, 5000, 0x5E1A0012, 2, 0.1f),
                           Tones(2, 44100, 3000, 0x5E1A0013, 1, 0.1f)}),
                     false});
    files.push_back(
        {"large link then a short one",
         Join({Tones(2, 44100, 44100 * 5, 0x5E1A0021, 4, 0.4f), Tones(2, 44100, 20000, 0x5E1A0022, 2, 0.2f)}), true});
    files.push_back(
        {"two large links",
         Join({Tones(2, 44100, 44100 * 5, 0x5E1A0031, 0, 0.4f), Tones(2, 44100, 44100 * 5, 0x5E1A0032, 4, 0.4f)}),
         true});
    files.push_back(
        {"short link then a large one, full pages",
         Join({Tones(1, 22050, 9000, 0x5E1A0041, 0, 0.1f), Tones(2, 44100, 44100 * 5, 0x5E1A0042, 0, 0.4f)}), true});
    Bytes made;
    for (std::uint32_t i = 0; i < 12; ++i) {
        const Bytes page = MakePage(i % 3 == 2 ? kB : kA, 2000 + (i * 7919) % 14000, 100 + i);
        made.insert(made.end(), page.begin(), page.end());
    }
    files.push_back({"made-up large pages", made, true});
    return files;
}

// Where the pages that start in the last 64 KiB (and the one before) start, found from
// the file's start by the pages' lengths.
std::vector<std::size_t> TailPageStarts(const Bytes& file) {
    const std::vector<std::size_t> all = OggPageStarts(file);
    const std::size_t begin = file.size() > static_cast<std::size_t>(kPieceBytes) ? file.size() - kPieceBytes : 0;
    std::vector<std::size_t> tail;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] >= begin || (i + 1 < all.size() && all[i + 1] > begin)) tail.push_back(all[i]);
    }
    return tail;
}

// One damage drawn from `random` to `file`, whose well-formed pages start at `pages`
// (before any damage) and of which `other` is a whole page of another serial.
void Damage(Bytes& file, const std::vector<std::size_t>& pages, const Bytes& other, std::mt19937& random) {
    if (file.empty()) return;
    const std::size_t begin = file.size() > static_cast<std::size_t>(kPieceBytes) ? file.size() - kPieceBytes : 0;
    // A place in the last 64 KiB: a third of the time near where they begin, a third of
    // the time in their last 2 KiB (where the last page is).
    auto place = [&] {
        const std::uint32_t where = random() % 3;
        if (where == 0 && begin > 0) {
            const std::size_t near = begin - std::min<std::size_t>(begin, 300) + random() % 600;
            return std::min(near, file.size() - 1);
        }
        if (where == 1) return file.size() - 1 - random() % std::min<std::size_t>(file.size(), 2048);
        return begin + random() % (file.size() - begin);
    };
    // A page that starts in the last 64 KiB (or the one before), half the time one of the
    // last two.
    auto page = [&]() -> std::size_t {
        std::vector<std::size_t> inside;
        for (const std::size_t p : pages) {
            if (p + kOggPageHeaderBytes <= file.size()) inside.push_back(p);
        }
        if (inside.empty()) return place();
        if (random() % 2 == 0) return inside[inside.size() - 1 - random() % std::min<std::size_t>(inside.size(), 2)];
        return inside[random() % inside.size()];
    };
    switch (random() % 13) {
        case 0:  // a bit flipped anywhere
            file[place()] ^= static_cast<unsigned char>(1u << (random() % 8));
            break;
        case 1: {  // a byte of a page's header or segment table changed: checksum, count, lacing
            const std::size_t p = page();
            const std::size_t header = p + kOggPageHeaderBytes + (p + 26 < file.size() ? file[p + 26] : 0);
            const std::size_t at = std::min(p + random() % (header - p), file.size() - 1);
            file[at] = static_cast<unsigned char>(random());
            break;
        }
        case 2:  // cut short
            file.resize(file.size() - 1 - random() % std::min<std::size_t>(file.size(), random() % 2 ? 600 : 40000));
            break;
        case 3: {  // garbage, an 'O' run, a capture, part of a page, or a header whose
                   // segment table or body reaches past the end with a whole page after it
            const std::size_t count = 1 + random() % 300;
            switch (random() % 5) {
                case 0:
                    for (std::size_t i = 0; i < count; ++i) file.push_back(static_cast<unsigned char>(random()));
                    break;
                case 1:
                    file.insert(file.end(), count, 'O');
                    break;
                case 2:
                    file.insert(file.end(), {'O', 'g', 'g', 'S'});
                    for (std::size_t i = 0; i < count % 40; ++i)
                        file.push_back(static_cast<unsigned char>(random() % 4));
                    break;
                case 3: {  // part of the page, or half the time all of it
                    const std::size_t part = random() % 2 ? other.size() : random() % other.size();
                    file.insert(file.end(), other.begin(), other.begin() + static_cast<long>(part));
                    break;
                }
                default:
                    file.insert(file.end(), {'O', 'g', 'g', 'S'});
                    for (std::size_t i = 4; i < 26; ++i) file.push_back(static_cast<unsigned char>(random()));
                    file.push_back(static_cast<unsigned char>(128 + random() % 128));
                    file.insert(file.end(), other.begin(), other.end());
                    break;
            }
            break;
        }
        case 4: {  // "OggS" planted
            const std::size_t at = place();
            for (std::size_t i = 0; i < 4 && at + i < file.size(); ++i) file[at + i] = "OggS"[i];
            break;
        }
        case 5:    // a whole page of another serial written inside a page, whose checksum
        case 6: {  // is then made right again, or not
            const std::size_t p = page();
            const std::size_t length = OggPageBytes(file, p);
            const std::size_t header = kOggPageHeaderBytes + (p + 26 < file.size() ? file[p + 26] : 0);
            if (length < header + other.size()) {
                const std::size_t at = place();
                for (std::size_t i = 0; i < other.size() && at + i < file.size(); ++i) file[at + i] = other[i];
                break;
            }
            const std::size_t at = p + header + random() % (length - header - other.size() + 1);
            std::copy(other.begin(), other.end(), file.begin() + static_cast<long>(at));
            if (random() % 2 == 0) SetOggPageCrc(file, p);
            break;
        }
        case 7: {  // a segment table reaching further: past the next page, or past the end;
                   // on the first page in the last 64 KiB a third of the time
            const std::size_t p = random() % 3 == 0 && !pages.empty() ? pages.front() : page();
            if (p + 27 >= file.size()) break;
            const std::size_t segments = file[p + 26];
            if (segments == 0 || random() % 3 == 0) {
                if (segments == 255) break;
                file[p + 26] = static_cast<unsigned char>(segments + 1 + random() % (255 - segments));
            } else {
                const std::size_t at = p + 27 + random() % segments;
                if (at >= file.size() || file[at] == 255) break;
                file[at] = static_cast<unsigned char>(file[at] + 1 + random() % (255 - file[at]));
            }
            if (random() % 2 == 0) SetOggPageCrc(file, p);
            break;
        }
        case 8: {  // an 'O' run written over, maybe just before a page
            const std::size_t count = 1 + random() % 64;
            const std::size_t end = random() % 2 ? page() : place();
            const std::size_t at = end - std::min(end, count);
            std::fill(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(end), 'O');
            break;
        }
        case 9:  // the file's start cut off: the pages sit elsewhere against the last 64 KiB
            file.erase(file.begin(),
                       file.begin() + static_cast<long>(random() % std::min<std::size_t>(file.size(), 70000)));
            break;
        case 10: {  // a page's serial changed, its checksum right
            const std::size_t p = page();
            if (OggPageBytes(file, p) >= kOggPageHeaderBytes && p + OggPageBytes(file, p) <= file.size()) {
                SetOggSerial(file, p, static_cast<std::uint32_t>(random()));
            }
            break;
        }
        case 11: {  // the file cut after a page and filled out so that the last 64 KiB
                    // begin a byte before that page, at it, or a byte into it
            const std::size_t p = page();
            const std::size_t length = OggPageBytes(file, p);
            if (length == 0) break;
            file.resize(p + length);
            const std::size_t size = p + 65535 + random() % 3;
            const unsigned char fill = random() % 4 == 0 ? 'O' : 0;
            if (file.size() < size) file.resize(size, fill);
            break;
        }
        default: {  // a whole page of another serial put in, between pages or inside one
            const std::size_t at = random() % 2 ? page() : place();
            file.insert(file.begin() + static_cast<long>(std::min(at, file.size())), other.begin(), other.end());
            break;
        }
    }
}

// Every file as it is and damaged thousands of ways: the search finds what the library's
// search finds, whatever the source's reads hand out and wherever it stands before.
TEST(OggLastPage, FindsTheLibrarysLastPageInDamagedFiles) {
    const std::vector<BaseFile> bases = BaseFiles();
    const Bytes others[] = {MakePage(kC, 0, 21), MakePage(kC, 37, 22), MakePage(kC, 300, 23), MakePage(kB, 1200, 24)};
    std::mt19937 random(0x4F4C5047);
    std::mt19937 chunks(0x43484E4B);
    int found = 0;
    int none = 0;
    int other_serial = 0;
    int cases = 0;
    int differing = 0;
    std::string first_difference;
    for (const BaseFile& base : bases) {
        ASSERT_FALSE(base.bytes.empty()) << base.name;
        ASSERT_EQ(base.bytes.size() > static_cast<std::size_t>(kPieceBytes), base.large)
            << base.name << ", " << base.bytes.size() << " bytes";
        const std::uint32_t first_serial = Serial(base.bytes, 0);
        const std::vector<std::size_t> pages = TailPageStarts(base.bytes);
        const int rounds = 450;
        for (int round = 0; round <= rounds; ++round) {
            Bytes file = base.bytes;
            if (round > 0) {
                const int damages = 1 + static_cast<int>(random() % 3);
                const Bytes& other = others[random() % std::size(others)];
                for (int i = 0; i < damages; ++i) Damage(file, pages, other, random);
            }
            const PageFound expected = LiboggLastPage(file, chunks);
            const std::size_t most = random() % 4 == 0 ? 1 + random() % 3000 : 1 << 20;
            const long position = file.empty() ? 0 : static_cast<long>(random() % (file.size() + 1));
            const PageFound got = SearchedLastPage(file, 0, position, most);
            ++cases;
            if (expected.found) {
                ++found;
                if (static_cast<std::uint32_t>(expected.serial) != first_serial) ++other_serial;
            } else {
                ++none;
            }
            if (!(got == expected)) {
                if (differing++ == 0) {
                    std::ostringstream text;
                    text << base.name << ", round " << round << ", " << file.size() << " bytes: " << got
                         << " found where libogg finds " << expected;
                    first_difference = text.str();
                }
            }
        }
    }
    std::cout << "[ OggLastPage ] " << cases << " files: " << found << " with a last page (" << other_serial
              << " of another serial than the file's first page), " << none << " without\n";
    EXPECT_EQ(differing, 0) << "first: " << first_difference;
}

}  // namespace
}  // namespace sound_test
