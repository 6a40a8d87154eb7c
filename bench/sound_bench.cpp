// The sound converter's decode of the game's music (Ogg Vorbis) and of MPEG audio
// against bare libvorbisfile and libmpg123 on the same bytes in memory; the platform's
// Ogg Vorbis load (the whole-stream check, libvorbisfile's open, then the whole stream
// read) against libvorbisfile's open and the same read alone, taken in turn, on the game's
// music, on a long chain of short links and on files of distinct setup headers; the
// platform's open against libvorbisfile's open alone on files with a large picture tag; and
// the mixer's throughput with 16 looping voices of the game's effects at 44.1 kHz stereo.
// Prints the decode, load and open ratios (ours / library) and the mixer's share of one core.
#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "engine/sound/sound_records.h"
#include "platform/audio/sound_mixer.h"
#include "platform/vorbis_file.h"
#include "tools/assetgen/ogg_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadFile(const std::string& name) {
    std::ifstream in(std::string(VOMUR_BENCH_DAT_DIR) + "/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const char* const kMusic[] = {"bgm00.ogg", "gover.ogg", "end.ogg"};
const char* const kEffects[] = {"bom00.wav", "out00.wav", "shot00.wav", "metal01.wav", "metal00.wav",
                                "ufo00.wav", "bari00.wav", "atk00.wav", "count.wav"};

// 600 silent MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz stereo) behind an ID3v2 tag:
// the game has no MP3, so the MPEG path is measured on frames made here.
Bytes Mp3() {
    Bytes out = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20};
    out.resize(30, 0);
    for (int i = 0; i < 600; ++i) {
        Bytes frame(417, 0);
        frame[0] = 0xFF;
        frame[1] = 0xFB;
        frame[2] = 0x90;
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

// 800 links of one encoder, each half a second of a mono 8 kHz tone at the lowest quality
// (about 2.6 KB, most of it the headers): about 2 MB. One link is encoded and copied under a
// serial number of its own for each, as a chain of one encoder's files is. The library keeps
// some 80 KB of heap for each such link's headers until the file is closed, and the check
// refuses a file whose links' headers take more than 64 MiB: about 820 of these links. (A
// chain of 18,000 would take 1.4 GB.)
constexpr int kChainLinks = 800;

void SetPageSerial(unsigned char* page, std::size_t header_bytes, std::size_t body_bytes, std::uint32_t serial) {
    for (int i = 0; i < 4; ++i) page[14 + i] = static_cast<unsigned char>(serial >> (8 * i));
    ogg_page view{page, static_cast<long>(header_bytes), page + header_bytes, static_cast<long>(body_bytes)};
    ogg_page_checksum_set(&view);
}

Bytes LongChain() {
    std::vector<std::vector<float>> tone(1, std::vector<float>(4000));
    for (std::size_t i = 0; i < tone[0].size(); ++i) tone[0][i] = 0.3f * static_cast<float>(std::sin(i * 0.05));
    const Bytes link = EncodeOggVorbis(tone, {8000, -0.1f, 0, 0});
    Bytes out;
    out.reserve(link.size() * kChainLinks);
    for (int n = 0; n < kChainLinks; ++n) {
        const std::size_t start = out.size();
        out.insert(out.end(), link.begin(), link.end());
        for (std::size_t at = start; at + 27 <= out.size();) {
            const std::size_t segments = out[at + 26];
            std::size_t body = 0;
            for (std::size_t i = 0; i < segments; ++i) body += out[at + 27 + i];
            SetPageSerial(&out[at], 27 + segments, body, 0x4C4B0000u + static_cast<std::uint32_t>(n));
            at += 27 + segments + body;
        }
    }
    return out;
}

const Bytes& Input(int which) {
    static std::map<int, Bytes> inputs;
    auto it = inputs.find(which);
    if (it == inputs.end()) {
        it = inputs.emplace(which, which < 3 ? ReadFile(kMusic[which]) : which == 3 ? Mp3() : LongChain()).first;
    }
    return it->second;
}

// Decodes whole through the engine's converter; returns the PCM bytes.
std::uint32_t ConverterDecode(const Bytes& file) {
    StreamDescriptor stream{};
    stream.functions = *GetMemoryStreamFunctions();
    stream.handle = OpenMemoryStream(file.data(), static_cast<std::uint32_t>(file.size()));
    SoundConvertRecord record{};
    std::uint32_t bytes = 0;
    if (OpenSoundConverter(stream, &record) == 0) {
        WAVEFORMATEX format{};
        unsigned char* block = nullptr;
        if (DecodeSoundConverterToPcm(&record, &format, &block, &bytes) == 0) TrackedFree(block);
        CloseSoundConverter(&record);
    }
    CloseMemoryStream(stream.handle);
    return bytes;
}

struct MemorySource {
    const Bytes* bytes;
    std::size_t position;
};

std::size_t MemRead(void* out, std::size_t size, std::size_t count, void* source) {
    auto* s = static_cast<MemorySource*>(source);
    std::size_t n = size * count;
    if (n > s->bytes->size() - s->position) n = s->bytes->size() - s->position;
    std::memcpy(out, s->bytes->data() + s->position, n);
    s->position += n;
    return size == 0 ? 0 : n / size;
}
int MemSeek(void* source, ogg_int64_t offset, int origin) {
    auto* s = static_cast<MemorySource*>(source);
    const std::int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? static_cast<std::int64_t>(s->position)
                                                                          : static_cast<std::int64_t>(s->bytes->size());
    const std::int64_t to = base + offset;
    if (to < 0 || to > static_cast<std::int64_t>(s->bytes->size())) return -1;
    s->position = static_cast<std::size_t>(to);
    return 0;
}
long MemTell(void* source) { return static_cast<long>(static_cast<MemorySource*>(source)->position); }

// The same decode with libvorbisfile alone, into one block of the whole PCM size.
std::uint32_t BareVorbisDecode(const Bytes& file) {
    MemorySource source{&file, 0};
    OggVorbis_File vf;
    const ov_callbacks callbacks{&MemRead, &MemSeek, nullptr, &MemTell};
    if (ov_open_callbacks(&source, &vf, nullptr, 0, callbacks) != 0) return 0;
    // Where a chain's first link's audio is one page, the open leaves the library at the
    // second link; the whole stream is read from the first, as the platform's open puts it.
    if (ov_streams(&vf) > 1 && ov_pcm_tell(&vf) != 0 && ov_pcm_seek(&vf, 0) != 0) {
        ov_clear(&vf);
        return 0;
    }
    const vorbis_info* info = ov_info(&vf, -1);
    const std::int64_t total = ov_pcm_total(&vf, -1) * info->channels * 2;
    std::vector<char> pcm(static_cast<std::size_t>(total));
    std::uint32_t done = 0;
    int section = 0;
    for (;;) {
        const long got = ov_read(&vf, pcm.data() + done, 4096 < total - done ? 4096 : static_cast<int>(total - done),
                                 0, 2, 1, &section);
        if (got <= 0) break;
        done += static_cast<std::uint32_t>(got);
    }
    ov_clear(&vf);
    return done;
}

// The same decode with libmpg123 alone: the whole file fed at once, read into one block.
std::uint32_t BareMpg123Decode(const Bytes& file) {
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_FLAGS, MPG123_QUIET | MPG123_IGNORE_INFOFRAME, 0);
    mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    mpg123_format_none(h);
    mpg123_format(h, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(h);
    mpg123_feed(h, file.data(), file.size());
    std::vector<unsigned char> pcm(600 * 1152 * 4 + 8192);
    std::size_t total = 0;
    for (;;) {
        std::size_t done = 0;
        const int code = mpg123_read(h, pcm.data() + total, pcm.size() - total, &done);
        total += done;
        if (code == MPG123_NEW_FORMAT || (code == MPG123_OK && done > 0)) continue;
        break;
    }
    mpg123_delete(h);
    return static_cast<std::uint32_t>(total);
}

void BM_ConverterDecode(benchmark::State& state) {
    const Bytes& file = Input(static_cast<int>(state.range(0)));
    std::uint32_t bytes = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bytes = ConverterDecode(file));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_ConverterDecode)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_LibraryDecode(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const Bytes& file = Input(which);
    std::uint32_t bytes = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bytes = which < 3 ? BareVorbisDecode(file) : BareMpg123Decode(file));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_LibraryDecode)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The platform's load of an Ogg Vorbis file: its open (the whole-stream check, then the
// library's open), then the whole stream read through it into one block of the whole PCM
// size, 4 KiB a read as BareVorbisDecode reads, and the close. The PCM bytes, or -1 where
// the open refused the file.
long CheckedLoad(const Bytes& file) {
    MemorySource source{&file, 0};
    OggVorbisReader* reader = OggVorbisOpen(&source, {&MemRead, &MemSeek, nullptr, &MemTell});
    if (reader == nullptr) return -1;
    int channels = 0;
    long rate = 0;
    const std::int64_t total =
        OggVorbisInfo(reader, -1, &channels, &rate) ? OggVorbisPcmTotal(reader, -1) * channels * 2 : 0;
    std::vector<char> pcm(static_cast<std::size_t>(total > 0 ? total : 0));
    long done = 0;
    for (int link = 0; done < total;) {
        const long got = OggVorbisRead(reader, pcm.data() + done,
                                       4096 < total - done ? 4096 : static_cast<int>(total - done), &link);
        if (got <= 0) break;
        done += got;
    }
    OggVorbisClose(reader);
    return done;
}

// libvorbisfile's load of the same file alone: its open, the same whole read, its clear.
long LibraryLoad(const Bytes& file) {
    const std::uint32_t done = BareVorbisDecode(file);
    return done > 0 ? static_cast<long>(done) : -1;
}

// 16 two-second stereo files of 16 encoder settings (qualities 0 to 0.75 at 22,050 and
// 44,100 Hz), each with a setup header of its own: more than the check remembers, so that
// loaded one after another, each is checked as a file never seen before.
const std::vector<Bytes>& DistinctSetupFiles() {
    static const std::vector<Bytes> files = [] {
        std::vector<Bytes> made;
        for (int i = 0; i < 16; ++i) {
            const int rate = i % 2 == 0 ? 22050 : 44100;
            std::vector<std::vector<float>> tone(2, std::vector<float>(static_cast<std::size_t>(rate) * 2));
            for (std::size_t c = 0; c < 2; ++c) {
                for (std::size_t n = 0; n < tone[c].size(); ++n) {
                    tone[c][n] = 0.3f * static_cast<float>(std::sin(static_cast<double>(n) * 0.03 * (c + 1)));
                }
            }
            made.push_back(EncodeOggVorbis(tone, {rate, 0.1f * static_cast<float>(i / 2), 0x53450000 + i, 0}));
        }
        return made;
    }();
    return files;
}

// The inputs of the load benchmark: the game's music (0 to 2), the long chain (4), and (5)
// the files of distinct setup headers.
constexpr int kDistinctSetups = 5;
constexpr int kLoadInputs[] = {0, 1, 2, 4, kDistinctSetups};

std::vector<const Bytes*> LoadFiles(int which) {
    std::vector<const Bytes*> files;
    if (which == kDistinctSetups) {
        for (const Bytes& file : DistinctSetupFiles()) files.push_back(&file);
    } else {
        files.push_back(&Input(which));
    }
    return files;
}

std::string LoadInputName(int which) {
    if (which < 3) return kMusic[which];
    if (which == kDistinctSetups) return "16 files of distinct setup headers, one after another";
    return std::to_string(kChainLinks) + "-link chain";
}

// Every file of the input loaded once by `load`: the processor time this thread took, in
// ms, and the PCM bytes added to `bytes`; -1 when a file was refused.
double TimedLoads(const std::vector<const Bytes*>& files, long (*load)(const Bytes&), long* bytes) {
    const double start = ThreadCpuMs();
    for (const Bytes* file : files) {
        const long got = load(*file);
        if (got < 0) return -1;
        *bytes += got;
    }
    return ThreadCpuMs() - start;
}

// The two loads above taken in turn, every file of the input once by each in an iteration,
// the one that goes first changing from one iteration to the next; on the processor time
// of this thread. The ratio printed is the median of the iterations' ratios: a burst of
// other work on the machine moves one pair, not the figure. Both loads must give the same
// PCM bytes.
void BM_OggLoadInTurn(benchmark::State& state) {
    const std::vector<const Bytes*> files = LoadFiles(static_cast<int>(state.range(0)));
    double checked_ms = 0;
    double library_ms = 0;
    long checked_bytes = 0;
    long library_bytes = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        double checked = 0;
        double library = 0;
        if (ratios.size() % 2 == 0) {
            checked = TimedLoads(files, &CheckedLoad, &checked_bytes);
            library = TimedLoads(files, &LibraryLoad, &library_bytes);
        } else {
            library = TimedLoads(files, &LibraryLoad, &library_bytes);
            checked = TimedLoads(files, &CheckedLoad, &checked_bytes);
        }
        if (checked < 0 || library < 0) {
            state.SkipWithError(checked < 0 ? "the platform's open refused the file"
                                            : "libvorbisfile refused the file");
            return;
        }
        checked_ms += checked;
        library_ms += library;
        ratios.push_back(checked / library);
    }
    if (checked_bytes != library_bytes) {
        state.SkipWithError("the two loads gave different PCM lengths");
        return;
    }
    std::sort(ratios.begin(), ratios.end());
    const std::size_t half = ratios.size() / 2;
    const double loads = static_cast<double>(state.iterations()) * static_cast<double>(files.size());
    state.counters["checked_us"] = checked_ms * 1e3 / loads;
    state.counters["library_us"] = library_ms * 1e3 / loads;
    state.counters["ratio"] = ratios.size() % 2 == 1 ? ratios[half] : (ratios[half - 1] + ratios[half]) / 2;
}
// Warmed up first. The chain takes about half a second a load: twelve iterations of it, six
// with each load first, and no warm-up (the median leaves out the highest and lowest ratios, a
// first pair that pays for pages the chain's many records touch among them when it stands
// out).
BENCHMARK(BM_OggLoadInTurn)->Arg(0)->Arg(1)->Arg(2)->Arg(kDistinctSetups)->MinWarmUpTime(1)->MinTime(3)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_OggLoadInTurn)->Arg(4)->Iterations(12)->Unit(benchmark::kMillisecond);

// A two-second stereo tone at 44.1 kHz whose comment header holds one tag of `tag_bytes`
// (a picture, say), the comment and setup headers run together over pages of 16 lacing
// values (4,080 bytes) as a tagger writes them, the audio pages numbered on after them.
Bytes TaggedTone(std::uint32_t tag_bytes) {
    std::vector<std::vector<float>> tone(2, std::vector<float>(88200));
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t n = 0; n < tone[c].size(); ++n) {
            tone[c][n] = 0.3f * static_cast<float>(std::sin(static_cast<double>(n) * 0.02 * (c + 1)));
        }
    }
    const Bytes encoded = EncodeOggVorbis(tone, {44100, 0.3f, 0x54414700, 0});
    // The encoder's pages: the identification header on the first, the comment and setup
    // headers on the second, the audio after them.
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at + 27 <= encoded.size();) {
        starts.push_back(at);
        std::size_t body = 0;
        for (std::size_t i = 0; i < encoded[at + 26]; ++i) body += encoded[at + 27 + i];
        at += 27 + encoded[at + 26] + body;
    }
    Bytes comment = {3, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 4; ++i) comment.push_back(static_cast<unsigned char>(tag_bytes >> (8 * i)));
    comment.insert(comment.end(), tag_bytes, 'p');
    comment.push_back(1);
    // The setup header: the second page's bytes after the comment header, which ends at its
    // first lacing value below 255.
    const std::size_t second = starts[1];
    std::size_t comment_bytes = 0;
    std::size_t value = 0;
    while (encoded[second + 27 + value] == 255) comment_bytes += 255, ++value;
    comment_bytes += encoded[second + 27 + value];
    const std::size_t body = second + 27 + encoded[second + 26];
    const Bytes setup(encoded.begin() + static_cast<long>(body + comment_bytes),
                      encoded.begin() + static_cast<long>(starts[2]));
    Bytes out(encoded.begin(), encoded.begin() + static_cast<long>(second));
    std::uint32_t sequence = 1;
    std::vector<unsigned char> lacing;
    std::vector<bool> ends;
    Bytes bytes;
    for (const Bytes* packet : {static_cast<const Bytes*>(&comment), &setup}) {
        lacing.insert(lacing.end(), packet->size() / 255, 255);
        lacing.push_back(static_cast<unsigned char>(packet->size() % 255));
        ends.resize(lacing.size(), false);
        ends.back() = true;
        bytes.insert(bytes.end(), packet->begin(), packet->end());
    }
    std::size_t taken = 0;
    for (std::size_t first = 0; first < lacing.size(); first += 16) {
        const std::size_t last = std::min(lacing.size(), first + 16);
        std::size_t size = 0;
        bool ending = false;
        for (std::size_t v = first; v < last; ++v) size += lacing[v], ending = ending || ends[v];
        const std::size_t at = out.size();
        out.insert(out.end(), encoded.begin() + static_cast<long>(second), encoded.begin() + static_cast<long>(second + 26));
        out[at + 5] = first > 0 && !ends[first - 1] ? 1 : 0;
        for (int i = 0; i < 8; ++i) out[at + 6 + i] = ending ? 0 : 0xFF;
        out.push_back(static_cast<unsigned char>(last - first));
        out.insert(out.end(), lacing.begin() + static_cast<long>(first), lacing.begin() + static_cast<long>(last));
        out.insert(out.end(), bytes.begin() + static_cast<long>(taken), bytes.begin() + static_cast<long>(taken + size));
        taken += size;
        for (int i = 0; i < 4; ++i) out[at + 18 + i] = static_cast<unsigned char>(sequence >> (8 * i));
        SetPageSerial(&out[at], 27 + (last - first), size, 0x54414700);
        ++sequence;
    }
    for (std::size_t p = 2; p < starts.size(); ++p, ++sequence) {
        const std::size_t at = out.size();
        const std::size_t end = p + 1 < starts.size() ? starts[p + 1] : encoded.size();
        out.insert(out.end(), encoded.begin() + static_cast<long>(starts[p]), encoded.begin() + static_cast<long>(end));
        for (int i = 0; i < 4; ++i) out[at + 18 + i] = static_cast<unsigned char>(sequence >> (8 * i));
        SetPageSerial(&out[at], 27 + out[at + 26], end - starts[p] - 27 - out[at + 26], 0x54414700);
    }
    return out;
}

// The tags of the open benchmark: 1 MiB, which a link may carry, and 10 MiB, which it may
// not (the platform refuses the file).
constexpr std::uint32_t kTagBytes[] = {1u << 20, 10u << 20};

const Bytes& TaggedInput(int which) {
    static const Bytes files[2] = {TaggedTone(kTagBytes[0]), TaggedTone(kTagBytes[1])};
    return files[which];
}

// The platform's open and close of a file (the check, then the library's open, where the
// check passes it), and libvorbisfile's open and clear alone.
void CheckedOpen(const Bytes& file) {
    MemorySource source{&file, 0};
    OggVorbisClose(OggVorbisOpen(&source, {&MemRead, &MemSeek, nullptr, &MemTell}));
}
void LibraryOpen(const Bytes& file) {
    MemorySource source{&file, 0};
    OggVorbis_File vf;
    if (ov_open_callbacks(&source, &vf, nullptr, 0, {&MemRead, &MemSeek, nullptr, &MemTell}) == 0) ov_clear(&vf);
}

// The two opens taken in turn, as the loads above, on the processor time of this thread.
void BM_OggOpenInTurn(benchmark::State& state) {
    const Bytes& file = TaggedInput(static_cast<int>(state.range(0)));
    double checked_ms = 0;
    double library_ms = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        const bool checked_first = ratios.size() % 2 == 0;
        double checked = 0;
        double library = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const double start = ThreadCpuMs();
            if ((turn == 0) == checked_first) {
                CheckedOpen(file);
                checked = ThreadCpuMs() - start;
            } else {
                LibraryOpen(file);
                library = ThreadCpuMs() - start;
            }
        }
        checked_ms += checked;
        library_ms += library;
        ratios.push_back(checked / library);
    }
    std::sort(ratios.begin(), ratios.end());
    const std::size_t half = ratios.size() / 2;
    const double opens = static_cast<double>(state.iterations());
    state.counters["checked_us"] = checked_ms * 1e3 / opens;
    state.counters["library_us"] = library_ms * 1e3 / opens;
    state.counters["ratio"] = ratios.size() % 2 == 1 ? ratios[half] : (ratios[half - 1] + ratios[half]) / 2;
}
BENCHMARK(BM_OggOpenInTurn)->Arg(0)->Arg(1)->MinWarmUpTime(1)->MinTime(3)->Unit(benchmark::kMillisecond);

// 16 looping voices of the game's effects (22,050 Hz mono, so every voice resamples).
constexpr int kVoices = 16;
constexpr std::uint32_t kFramesPerCall = 1024;

void BM_MixerSixteenEffects(benchmark::State& state) {
    std::vector<Bytes> pcm;
    for (const char* name : kEffects) {
        const Bytes file = ReadFile(name);
        StreamDescriptor stream{};
        stream.functions = *GetMemoryStreamFunctions();
        stream.handle = OpenMemoryStream(file.data(), static_cast<std::uint32_t>(file.size()));
        SoundConvertRecord record{};
        Bytes samples;
        if (OpenSoundConverter(stream, &record) == 0) {
            WAVEFORMATEX format{};
            unsigned char* block = nullptr;
            std::uint32_t bytes = 0;
            if (DecodeSoundConverterToPcm(&record, &format, &block, &bytes) == 0) {
                samples.assign(block, block + bytes);
                TrackedFree(block);
            }
            CloseSoundConverter(&record);
        }
        CloseMemoryStream(stream.handle);
        if (samples.size() < 2) {
            state.SkipWithError("an effect did not decode");
            return;
        }
        pcm.push_back(samples);
    }
    std::vector<audio::SampleBlock> blocks(kVoices);
    std::vector<audio::Voice> voices(kVoices);
    audio::LockMixer();
    for (int i = 0; i < kVoices; ++i) {
        Bytes& samples = pcm[static_cast<std::size_t>(i) % pcm.size()];
        blocks[i].references.store(1);
        blocks[i].bytes = samples.data();
        blocks[i].size = static_cast<std::uint32_t>(samples.size());
        voices[i] = audio::Voice{};
        voices[i].block = &blocks[i];
        voices[i].channels = 1;
        voices[i].bits = 16;
        voices[i].block_align = 2;
        voices[i].frame_count = blocks[i].size / 2;
        voices[i].step = (22050u << 16) / audio::kOutputRate;
        voices[i].frame = static_cast<std::uint32_t>(i * 997) % voices[i].frame_count;
        audio::StartVoice(&voices[i], true);
    }
    audio::UnlockMixer();
    std::vector<std::int16_t> out(kFramesPerCall * 2);
    for (auto _ : state) {
        audio::MixFrames(out.data(), kFramesPerCall, true);
        benchmark::DoNotOptimize(out.data());
    }
    audio::LockMixer();
    for (auto& voice : voices) audio::StopVoice(&voice);
    audio::UnlockMixer();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFramesPerCall * kVoices);
}
BENCHMARK(BM_MixerSixteenEffects);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            seconds_[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e3;  // ms -> s
            const auto it = run.counters.find("items_per_second");
            if (it != run.counters.end()) items_[run.benchmark_name()] = it->second.value;
            // Without the run's settings in the name.
            const std::string name = run.run_name.function_name + "/" + run.run_name.args;
            for (const char* counter : {"checked_us", "library_us", "ratio"}) {
                const auto found = run.counters.find(counter);
                if (found != run.counters.end()) in_turn_[name + counter] = found->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds_;
    std::map<std::string, double> items_;
    std::map<std::string, double> in_turn_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SetupStreamFunctions();
    for (int which = 0; which < 4; ++which) {
        if (ConverterDecode(Input(which)) == 0) std::printf("input %d: the converter decoded nothing\n", which);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* const names[4] = {"bgm00.ogg", "gover.ogg", "end.ogg", "600 silent MP3 frames"};
    for (int which = 0; which < 4; ++which) {
        const std::string suffix = "/" + std::to_string(which);
        const double ours = reporter.seconds_["BM_ConverterDecode" + suffix];
        const double peer = reporter.seconds_["BM_LibraryDecode" + suffix];
        if (ours > 0 && peer > 0) {
            std::printf("%s: converter %.2f ms, %s alone %.2f ms, ratio %.3f\n", names[which], ours * 1e3,
                        which < 3 ? "libvorbisfile" : "libmpg123", peer * 1e3, ours / peer);
        }
    }
    // The figures of a benchmark of two things taken in turn: ours and the library's mean time
    // (ms) and the median ratio; false where it did not run.
    const auto in_turn = [&](const std::string& name, double* ours, double* peer, double* ratio) {
        *ours = reporter.in_turn_[name + "checked_us"] / 1e3;
        *peer = reporter.in_turn_[name + "library_us"] / 1e3;
        *ratio = reporter.in_turn_[name + "ratio"];
        return *ours > 0 && *peer > 0 && *ratio > 0;
    };
    double ours = 0, peer = 0, ratio = 0;
    for (const int which : kLoadInputs) {
        if (in_turn("BM_OggLoadInTurn/" + std::to_string(which), &ours, &peer, &ratio)) {
            std::printf("load of %s, the two taken in turn (processor time a file): check, open and whole decode "
                        "%.3f ms, libvorbisfile's open and whole decode alone %.3f ms, ratio %.3f (of the means "
                        "%.3f)\n",
                        LoadInputName(which).c_str(), ours, peer, ratio, ours / peer);
        }
    }
    for (int which = 0; which < 2; ++which) {
        if (in_turn("BM_OggOpenInTurn/" + std::to_string(which), &ours, &peer, &ratio)) {
            std::printf("open of a file with a %u MiB tag over 4 KiB pages, the two taken in turn (processor time): "
                        "the platform's %s %.3f ms, libvorbisfile's open alone %.3f ms, ratio %.3f\n",
                        kTagBytes[which] >> 20, which == 0 ? "check and open" : "refusal", ours, peer, ratio);
        }
    }
    const double rate = reporter.items_["BM_MixerSixteenEffects"];
    if (rate > 0) {
        const double needed = 44100.0 * kVoices;
        std::printf("mixer: %.1f M voice-frames/s; 16 voices at 44.1 kHz use %.3f%% of one core\n", rate / 1e6,
                    100.0 * needed / rate);
    }
    benchmark::Shutdown();
    return 0;
}
