// A media stream's sound track: FFmpeg decodes it on a demuxer of its own, libswresample
// makes 16-bit stereo at 44.1 kHz of it, and a looping DirectSound buffer of four seconds
// plays it. Every look at the clock refills the buffer to a second ahead of the play
// cursor and silences what was played, so a buffer left alone plays its data, then
// silence. When the cursor has passed the written data (nobody refilled in time) the
// sound stands at the data's end and starts again from there. Relies on the DirectSound
// stand-in (platform/dsound.h), the COM table and timeGetTime; the stream has loaded
// FFmpeg's libraries before it opens its sound.
#include "platform/ffmpeg/media_sound.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "platform/dsound.h"
#include "platform/ffmpeg/ffmpeg_library.h"
#include "platform/kernel.h"

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kBlock = 4;  // stereo, 16 bits
constexpr std::uint32_t kBytesPerSecond = kRate * kBlock;
constexpr std::uint32_t kRingBytes = 4 * kBytesPerSecond;
constexpr std::uint32_t kLeadBytes = kBytesPerSecond;  // kept written ahead of the cursor
// Wall time beyond the data ahead that counts as a cursor gone round the buffer unseen.
constexpr std::uint32_t kSlackMs = 250;
constexpr std::int64_t kUnitsPerSecond = 10000000;  // 100 ns
// The most samples of 44.1 kHz stereo made from the track at once: a second's. A decoded
// frame may hold any number of samples (a packet of PCM is as long as the file makes it),
// and at a low rate each becomes hundreds (441 at 100 Hz): the resampler keeps the rest of
// the frame's input until it is asked for more.
constexpr int kMostSamplesAtOnce = static_cast<int>(kRate);
// The most channels a track (or a frame of it) may have: libswresample's most (its
// SWR_CH_MAX), beyond which it takes no layout. Within it, it mixes down to stereo a layout
// that names its channels; of a layout that only counts them it takes 1 to 8, 16 and 24
// (whose usual order it knows) and refuses 9 to 64 otherwise: such a track plays silent.
constexpr int kMaxTrackChannels = 64;
// How far (in samples of 44.1 kHz) a frame's time may lie beyond where the sound made so
// far ends before the difference is a gap, made silence: a little over a frame of the
// common codecs (1,152 samples, 26 ms), far above the millisecond to which containers round
// times. Within it the frame is written straight after the sound before.
constexpr std::int64_t kGapTolerance = kRate * 30 / 1000;
// A time further on than this is no gap but a jump (a discontinuity, or a damaged time):
// the frame is written straight on, and later times count from it.
constexpr std::int64_t kLargestGap = kRate * 10;

// The step DecodeMore takes next.
enum class TrackStep {
    kNextFrame,         // decode the next frame
    kRestOfFrame,       // the resampler may keep more of `frame`'s input
    kFlushBeforeFrame,  // the resampler gives out what it keeps; then `frame` starts
    kStartFrame,        // `frame` starts with a resampler made for it
    kFlushAtEnd,        // the resampler gives out what it keeps; then the track ends
    kEnded,
};

// How far the track has got since the last seek: the step it is at and where the sound made
// so far stands on the time line that starts at the seek target.
struct TrackProgress {
    TrackStep step = TrackStep::kNextFrame;
    bool input_ended = false;         // the decoder gives what it holds
    std::int64_t frame_time = 0;      // stream time of `frame` (AV_NOPTS_VALUE: none)
    std::int64_t frame_made = 0;      // samples of 44.1 kHz made from `frame` so far
    bool started = false;             // the data from the target on has begun
    // A frame's time has placed the time line (one without a time may have started it).
    bool anchored = false;
    std::int64_t placed = 0;          // samples of 44.1 kHz (sound and silence) since the target
    std::int64_t shift = 0;           // samples by which frame times are moved, after jumps
};

}  // namespace

struct MediaSound {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int index = -1;
    AVRational time_base{1, 1};
    std::int64_t origin = 0;  // 100 ns
    IDirectSound* device = nullptr;
    IDirectSoundBuffer* ring = nullptr;

    // What the resampler was made for (none while `resampler` is null, after a refusal): a
    // decoded frame of another channel layout, sample format or rate needs one of its own.
    AVChannelLayout resampler_layout{};
    int resampler_format = AV_SAMPLE_FMT_NONE;
    int resampler_rate = 0;

    std::vector<std::uint8_t> pending;  // converted PCM not yet in the ring
    std::size_t pending_read = 0;
    std::uint64_t silence = 0;          // bytes of silence due before `pending`
    std::int64_t target = 0;            // stream time of the first byte after the last seek
    TrackProgress track;

    bool playing = false;
    bool done = false;              // played to the end
    std::uint64_t written = 0;      // bytes of data written since the last seek
    std::uint64_t played = 0;       // bytes of data the cursor has passed since then
    DWORD write_offset = 0;
    DWORD last_cursor = 0;
    DWORD last_look = 0;            // timeGetTime at the last look while playing
    std::uint64_t overrun = 0;      // bytes the cursor went past the data at the last look
};

namespace {

std::int64_t FrameTime(const MediaSound* s, const AVFrame* frame) {
    std::int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) pts = frame->pts;
    if (pts == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
    // Times from a damaged file may be anything: one far beyond any movie counts as none.
    const std::int64_t time = Ffmpeg().av_rescale_q(pts, s->time_base, AVRational{1, kUnitsPerSecond});
    constexpr std::int64_t kFar = std::int64_t{1} << 50;  // about 3.5 years
    if (time < -kFar || time > kFar) return AV_NOPTS_VALUE;
    return time - s->origin;
}

// Errors of the decoder that are not a packet's: the track ends on them. Any other error
// is the packet's or the frame's (damaged data, a seek that landed inside a frame, a
// feature the decoder lacks), which is skipped.
constexpr int kTrackEndingErrors[] = {AVERROR(ENOMEM), AVERROR_BUG, AVERROR_BUG2, AVERROR_EXTERNAL, AVERROR_EXIT,
                                      AVERROR_EOF};

bool EndsTrack(int error) {
    const int* const end = std::end(kTrackEndingErrors);
    return std::find(std::begin(kTrackEndingErrors), end, error) != end;
}

// Decodes the track's next frame into `frame`; a packet or frame the decoder rejects is
// skipped. False at the end of the input (or a read error, which ends it too) once the
// decoder has given what it holds, or on an error that is not a packet's. Each turn reads a
// packet or, once the input has ended, ends on anything but a frame: a file of nothing but
// rejected packets costs one reading.
bool DecodeFrame(MediaSound* s) {
    for (;;) {
        const int got = Ffmpeg().avcodec_receive_frame(s->codec, s->frame);
        if (got == 0) return true;
        if (s->track.input_ended || EndsTrack(got)) return false;
        if (Ffmpeg().av_read_frame(s->format, s->packet) < 0) {
            if (Ffmpeg().avcodec_send_packet(s->codec, nullptr) < 0) return false;
            s->track.input_ended = true;
            continue;
        }
        if (s->packet->stream_index == s->index) {
            const int sent = Ffmpeg().avcodec_send_packet(s->codec, s->packet);
            Ffmpeg().av_packet_unref(s->packet);
            if (sent < 0 && EndsTrack(sent)) return false;
        } else {
            Ffmpeg().av_packet_unref(s->packet);
        }
    }
}

// The rates and channels a track or a frame is played at: what the engine plays sound at,
// and no more channels than the resampler takes. They are held before a resampler is made:
// the filter it makes grows with the rate stated (1,000,000,000 would take over a gigabyte).
bool PlayableInput(int rate, int channels) {
    return rate >= static_cast<int>(kMinSoundRate) && rate <= static_cast<int>(kMaxSoundRate) && channels >= 1 &&
           channels <= kMaxTrackChannels;
}

// Makes a resampler (in place of the one before, and of what it kept) from `layout`,
// `format` and `rate` to the ring's 16-bit stereo at 44.1 kHz. False, with none made, when
// the input is not playable or libswresample refuses it.
bool MakeResampler(MediaSound* s, AVChannelLayout* layout, int format, int rate) {
    Ffmpeg().swr_free(&s->resampler);
    Ffmpeg().av_channel_layout_uninit(&s->resampler_layout);
    if (!PlayableInput(rate, layout->nb_channels)) return false;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (Ffmpeg().swr_alloc_set_opts2(&s->resampler, &stereo, AV_SAMPLE_FMT_S16, kRate, layout,
                                     static_cast<AVSampleFormat>(format), rate, 0, nullptr) < 0 ||
        Ffmpeg().swr_init(s->resampler) < 0 || Ffmpeg().av_channel_layout_copy(&s->resampler_layout, layout) < 0) {
        Ffmpeg().swr_free(&s->resampler);
        return false;
    }
    s->resampler_format = format;
    s->resampler_rate = rate;
    return true;
}

bool MadeFor(const MediaSound* s, const AVFrame* frame) {
    return s->resampler != nullptr && frame->format == s->resampler_format && frame->sample_rate == s->resampler_rate &&
           Ffmpeg().av_channel_layout_compare(&frame->ch_layout, &s->resampler_layout) == 0;
}

void AddSilence(MediaSound* s, std::int64_t samples) {
    s->silence += static_cast<std::uint64_t>(samples) * kBlock;
    s->track.placed += samples;
}

// What a piece of conversion did: failed (the track has ended then), filled its room (the
// resampler may keep more of its input), or gave the last of what it had.
enum class Piece { kFailed, kFull, kLast };

// Converts into `pending` at most kMostSamplesAtOnce: `count` samples of `input` and what
// the resampler keeps, or (with no input) the samples it keeps to the last. What is made
// counts as `frame`'s (a flush's as the frame's before it) on the time line that starts at
// the seek target: a gap before the first sound is silence, sound before the target is
// dropped.
Piece ConvertPiece(MediaSound* s, const std::uint8_t** input, int count) {
    const int room = std::min(Ffmpeg().swr_get_out_samples(s->resampler, count), kMostSamplesAtOnce);
    if (room <= 0) return Piece::kLast;
    const std::size_t at = s->pending.size();
    s->pending.resize(at + static_cast<std::size_t>(room) * kBlock);
    std::uint8_t* out[1] = {s->pending.data() + at};
    const int made = Ffmpeg().swr_convert(s->resampler, out, room, input, count);
    if (made < 0) {
        s->pending.resize(at);
        return Piece::kFailed;
    }
    s->pending.resize(at + static_cast<std::size_t>(made) * kBlock);
    const Piece piece = made == room ? Piece::kFull : Piece::kLast;
    // A flush that gives nothing has no time (there may have been no frame since the seek).
    if (input == nullptr && made == 0) return piece;
    TrackProgress& t = s->track;
    const std::int64_t made_before = t.frame_made;
    t.frame_made += made;
    if (t.started) {
        t.placed += made;
        return piece;
    }
    const std::int64_t time = t.frame_time;
    if (time == AV_NOPTS_VALUE || time > s->target) {
        // The sound starts later than the target: silence until it does.
        if (time != AV_NOPTS_VALUE) AddSilence(s, Ffmpeg().av_rescale(time - s->target, kRate, kUnitsPerSecond));
        t.placed += made;
        t.started = true;
        t.anchored = time != AV_NOPTS_VALUE;
        return piece;
    }
    // Times are whole 100 ns: the nearest sample is the one meant. The frame's pieces
    // before this one were dropped whole.
    const std::int64_t drop = Ffmpeg().av_rescale(s->target - time, kRate, kUnitsPerSecond) - made_before;
    const auto have = static_cast<std::int64_t>(made);
    if (drop >= have) {
        s->pending.resize(at);
        return piece;
    }
    s->pending.erase(s->pending.begin() + static_cast<std::ptrdiff_t>(at),
                     s->pending.begin() + static_cast<std::ptrdiff_t>(at + drop * kBlock));
    t.placed += have - drop;
    t.started = true;
    t.anchored = true;
    return piece;
}

// How many samples of 44.1 kHz the frame of stream time `time` lies beyond where the sound
// made so far, and what the resampler keeps, ends (less than 0: before it).
std::int64_t SamplesAhead(const MediaSound* s, std::int64_t time) {
    const std::int64_t due = Ffmpeg().av_rescale(time - s->target, kRate, kUnitsPerSecond) - s->track.shift;
    const std::int64_t kept = s->resampler != nullptr ? Ffmpeg().swr_get_delay(s->resampler, kRate) : 0;
    return due - s->track.placed - kept;
}

bool IsGap(std::int64_t ahead) { return ahead > kGapTolerance && ahead <= kLargestGap; }

// Puts `frame` on the time line once the sound has begun: after a gap, silence until its
// time; after a jump backwards or too far to be a gap, straight after the sound before,
// later times counting from it. The first frame with a time places a line started without.
// The silence goes before what the resampler still keeps of the frames before (its filter's
// delay, under a millisecond), so that the frame itself starts on its time: a gap costs no
// new resampler.
void PlaceFrame(MediaSound* s) {
    TrackProgress& t = s->track;
    t.frame_time = FrameTime(s, s->frame);
    t.frame_made = 0;
    if (!t.started || t.frame_time == AV_NOPTS_VALUE) return;
    const std::int64_t ahead = SamplesAhead(s, t.frame_time);
    if (t.anchored && IsGap(ahead)) {
        AddSilence(s, ahead);
    } else if (!t.anchored || ahead < -kGapTolerance || ahead > kLargestGap) {
        t.shift += ahead;
        t.anchored = true;
    }
}

// A frame none can be made a resampler for is dropped, and leaves its length silent (as
// sound of its time would be placed); one longer than the largest gap leaves none.
void LeaveSilent(MediaSound* s) {
    TrackProgress& t = s->track;
    const AVFrame* frame = s->frame;
    std::int64_t length = frame->sample_rate > 0 ? Ffmpeg().av_rescale(frame->nb_samples, kRate, frame->sample_rate) : 0;
    if (length > kLargestGap) length = 0;
    if (t.started) {
        PlaceFrame(s);
        AddSilence(s, length);
        return;
    }
    t.frame_time = FrameTime(s, frame);
    std::int64_t end = length;
    if (t.frame_time != AV_NOPTS_VALUE) {
        // Of a frame before the target, only what lies after it.
        end += Ffmpeg().av_rescale(t.frame_time - s->target, kRate, kUnitsPerSecond);
        if (end <= 0) return;
    }
    AddSilence(s, end);
    t.started = true;
    t.anchored = t.frame_time != AV_NOPTS_VALUE;
}

// Takes the step after a piece: `full` when it filled its room, `last` when it gave the
// last of what it had. False when it failed: the track has ended.
bool StepAfter(MediaSound* s, Piece piece, TrackStep full, TrackStep last) {
    if (piece == Piece::kFailed) {
        s->track.step = TrackStep::kEnded;
        return false;
    }
    s->track.step = piece == Piece::kFull ? full : last;
    return true;
}

// Starts converting `frame`, with a resampler made for it when `remake`; a frame none can
// be made for is dropped.
bool StartFrame(MediaSound* s, bool remake) {
    s->track.step = TrackStep::kNextFrame;
    if (remake && !MakeResampler(s, &s->frame->ch_layout, s->frame->format, s->frame->sample_rate)) {
        LeaveSilent(s);
        return true;
    }
    PlaceFrame(s);
    return StepAfter(s, ConvertPiece(s, const_cast<const std::uint8_t**>(s->frame->extended_data), s->frame->nb_samples),
                     TrackStep::kRestOfFrame, TrackStep::kNextFrame);
}

// Converts the next piece of the track into `pending` (or leaves silence due): more of what
// the resampler keeps, or else the next frame decoded. A frame is converted as what it is:
// one of another channel layout, sample format or rate than the resampler's waits while the
// resampler gives out what it keeps of the frames before, then gets a resampler made for it,
// held to the bounds of the track's own; a frame none can be made for is dropped, leaving
// its time silent (the sound goes on with the next frame that has one). At the end of the track
// the resampler gives out its last samples. Every step from one state of the track to the
// next is taken here. False when the track has ended.
bool DecodeMore(MediaSound* s) {
    const auto frame_input = [s] { return const_cast<const std::uint8_t**>(s->frame->extended_data); };
    switch (s->track.step) {
        case TrackStep::kEnded: return false;
        case TrackStep::kRestOfFrame:
            return StepAfter(s, ConvertPiece(s, frame_input(), 0), TrackStep::kRestOfFrame, TrackStep::kNextFrame);
        case TrackStep::kFlushBeforeFrame:
            return StepAfter(s, ConvertPiece(s, nullptr, 0), TrackStep::kFlushBeforeFrame, TrackStep::kStartFrame);
        case TrackStep::kStartFrame: return StartFrame(s, true);
        case TrackStep::kFlushAtEnd:
            return StepAfter(s, ConvertPiece(s, nullptr, 0), TrackStep::kFlushAtEnd, TrackStep::kEnded);
        case TrackStep::kNextFrame: break;
    }
    if (!DecodeFrame(s)) {
        if (s->resampler == nullptr) {
            s->track.step = TrackStep::kEnded;
            return false;
        }
        return StepAfter(s, ConvertPiece(s, nullptr, 0), TrackStep::kFlushAtEnd, TrackStep::kEnded);
    }
    if (s->resampler == nullptr) return StartFrame(s, true);
    if (!MadeFor(s, s->frame)) {
        return StepAfter(s, ConvertPiece(s, nullptr, 0), TrackStep::kFlushBeforeFrame, TrackStep::kStartFrame);
    }
    return StartFrame(s, false);
}

// Writes `bytes` at `offset` of the ring (wrapping): from `source`, or zeros when null.
void WriteRing(MediaSound* s, DWORD offset, DWORD bytes, const std::uint8_t* source) {
    while (bytes > 0) {
        const DWORD part = std::min<DWORD>(bytes, kRingBytes - offset);
        void* first = nullptr;
        void* second = nullptr;
        DWORD first_bytes = 0, second_bytes = 0;
        if (FAILED(s->ring->Lock(offset, part, &first, &first_bytes, &second, &second_bytes, 0))) return;
        if (source != nullptr) {
            std::memcpy(first, source, first_bytes);
            source += first_bytes;
        } else {
            std::memset(first, 0, first_bytes);
        }
        s->ring->Unlock(first, first_bytes, second, second_bytes);
        bytes -= part;
        offset = (offset + part) % kRingBytes;
    }
}

// Writes data after what was written, up to `bytes`, as far as the track has it.
void Fill(MediaSound* s, std::uint64_t bytes) {
    while (bytes > 0) {
        if (s->silence > 0) {
            const auto part = static_cast<DWORD>(std::min<std::uint64_t>({bytes, s->silence, kRingBytes}));
            WriteRing(s, s->write_offset, part, nullptr);
            s->silence -= part;
            s->write_offset = (s->write_offset + part) % kRingBytes;
            s->written += part;
            bytes -= part;
            continue;
        }
        if (s->pending_read == s->pending.size()) {
            s->pending.clear();
            s->pending_read = 0;
            if (!DecodeMore(s)) return;
            continue;
        }
        const auto part = static_cast<DWORD>(std::min<std::uint64_t>(bytes, s->pending.size() - s->pending_read));
        WriteRing(s, s->write_offset, part, s->pending.data() + s->pending_read);
        s->pending_read += part;
        s->write_offset = (s->write_offset + part) % kRingBytes;
        s->written += part;
        bytes -= part;
    }
}

bool TrackEnded(const MediaSound* s) {
    return s->track.step == TrackStep::kEnded && s->silence == 0 && s->pending_read == s->pending.size();
}

// Takes in how far the cursor went since the last look and silences what it passed, so
// that outside the data not yet played the ring holds silence. True when the cursor went
// past the end of the written data (then all of the ring is silence).
bool Account(MediaSound* s) {
    DWORD cursor = 0;
    if (FAILED(s->ring->GetCurrentPosition(&cursor, nullptr))) return false;
    const DWORD now = timeGetTime();
    const std::uint64_t moved = (cursor + kRingBytes - s->last_cursor) % kRingBytes;
    const std::uint64_t ahead = s->written - s->played;
    const std::uint64_t elapsed = static_cast<std::uint64_t>(now - s->last_look) * kBytesPerSecond / 1000;
    const bool ran_out =
        moved >= ahead || elapsed >= ahead + static_cast<std::uint64_t>(kSlackMs) * kBytesPerSecond / 1000;
    WriteRing(s, s->last_cursor, static_cast<DWORD>(ran_out ? ahead : moved), nullptr);
    // How far past the data: by the cursor, or by the wall time where the cursor may have
    // gone round the buffer unseen since the last look.
    s->overrun = 0;
    if (ran_out && elapsed >= kRingBytes) {
        s->overrun = elapsed - ahead;
    } else if (ran_out && moved >= ahead) {
        s->overrun = moved - ahead;
    }
    s->last_cursor = cursor;
    s->last_look = now;
    s->played = ran_out ? s->written : s->played + moved;
    return ran_out;
}

void StartRing(MediaSound* s) {
    s->ring->SetCurrentPosition(s->last_cursor);
    s->ring->Play(0, 0, DSBPLAY_LOOPING);
    s->last_look = timeGetTime();
    s->playing = true;
}

void Release(MediaSound* s) {
    if (s->ring != nullptr) {
        s->ring->Stop();
        s->ring->Release();
    }
    if (s->device != nullptr) s->device->Release();
    Ffmpeg().swr_free(&s->resampler);
    Ffmpeg().av_channel_layout_uninit(&s->resampler_layout);
    Ffmpeg().av_frame_free(&s->frame);
    Ffmpeg().av_packet_free(&s->packet);
    Ffmpeg().avcodec_free_context(&s->codec);
    Ffmpeg().avformat_close_input(&s->format);
    delete s;
}

bool OpenDecoder(MediaSound* s, const std::string& path) {
    if (Ffmpeg().avformat_open_input(&s->format, path.c_str(), nullptr, nullptr) < 0 ||
        Ffmpeg().avformat_find_stream_info(s->format, nullptr) < 0) {
        return false;
    }
    if (s->index < 0 || s->index >= static_cast<int>(s->format->nb_streams)) return false;
    const AVStream* stream = s->format->streams[s->index];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) return false;
    const AVCodec* decoder = Ffmpeg().avcodec_find_decoder(stream->codecpar->codec_id);
    if (decoder == nullptr) return false;
    s->codec = Ffmpeg().avcodec_alloc_context3(decoder);
    s->packet = Ffmpeg().av_packet_alloc();
    s->frame = Ffmpeg().av_frame_alloc();
    if (s->codec == nullptr || s->packet == nullptr || s->frame == nullptr ||
        Ffmpeg().avcodec_parameters_to_context(s->codec, stream->codecpar) < 0 ||
        Ffmpeg().avcodec_open2(s->codec, decoder, nullptr) < 0) {
        return false;
    }
    // A track the resampler cannot be made for as it states itself plays no sound: the movie
    // then plays without.
    s->time_base = stream->time_base;
    return MakeResampler(s, &s->codec->ch_layout, s->codec->sample_fmt, s->codec->sample_rate);
}

bool OpenDevice(MediaSound* s) {
    if (FAILED(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound,
                                reinterpret_cast<void**>(&s->device)))) {
        return false;
    }
    if (FAILED(s->device->Initialize(nullptr))) return false;
    s->device->SetCooperativeLevel(nullptr, DSSCL_NORMAL);
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = kRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = kBlock;
    format.nAvgBytesPerSec = kBytesPerSecond;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS;
    desc.dwBufferBytes = kRingBytes;
    desc.lpwfxFormat = &format;
    return SUCCEEDED(s->device->CreateSoundBuffer(&desc, &s->ring, nullptr));
}

}  // namespace

MediaSound* MediaSoundOpen(const std::string& path, int stream_index, std::int64_t origin) {
    auto* s = new (std::nothrow) MediaSound;
    if (s == nullptr) return nullptr;
    s->index = stream_index;
    // A start time beyond any movie (a damaged file) counts as 0.
    constexpr std::int64_t kFar = std::int64_t{1} << 50;
    s->origin = origin < -kFar || origin > kFar ? 0 : origin;
    if (!OpenDecoder(s, path) || !OpenDevice(s)) {
        Release(s);
        return nullptr;
    }
    return s;
}

void MediaSoundClose(MediaSound* s) {
    if (s != nullptr) Release(s);
}

void MediaSoundPlay(MediaSound* s) {
    if (s->playing || s->done) return;
    const std::uint64_t ahead = s->written - s->played;
    if (ahead < kLeadBytes) Fill(s, kLeadBytes - ahead);
    if (s->written == s->played && TrackEnded(s)) {
        s->done = true;
        return;
    }
    StartRing(s);
}

void MediaSoundStop(MediaSound* s) {
    if (!s->playing) return;
    s->ring->Stop();
    if (Account(s)) {
        // The cursor went past the data: the sound stands at the data's end.
        s->last_cursor = s->write_offset;
    }
    s->playing = false;
}

void MediaSoundSeek(MediaSound* s, std::int64_t time) {
    if (time < 0) time = 0;
    s->ring->Stop();
    s->playing = false;
    s->done = false;
    WriteRing(s, 0, kRingBytes, nullptr);
    s->ring->SetCurrentPosition(0);
    s->write_offset = 0;
    s->last_cursor = 0;
    s->written = 0;
    s->played = 0;
    s->pending.clear();
    s->pending_read = 0;
    s->silence = 0;
    s->target = time;
    s->track = TrackProgress{};
    const std::int64_t at = Ffmpeg().av_rescale_q(time + s->origin, AVRational{1, kUnitsPerSecond}, s->time_base);
    Ffmpeg().av_seek_frame(s->format, s->index, at, AVSEEK_FLAG_BACKWARD);
    Ffmpeg().avcodec_flush_buffers(s->codec);
    // Drops what the resampler still holds from before the seek.
    if (s->resampler != nullptr) {
        Ffmpeg().swr_close(s->resampler);
        Ffmpeg().swr_init(s->resampler);
    }
}

bool MediaSoundTime(MediaSound* s, std::int64_t* time) {
    if (s->playing) {
        if (Account(s)) {
            // The cursor passed the data: either the track has played out, or nobody
            // refilled in time and the sound starts again at the data's end.
            s->ring->Stop();
            s->playing = false;
            if (!TrackEnded(s)) {
                s->last_cursor = s->write_offset;
                Fill(s, kLeadBytes);
            }
            if (s->written == s->played && TrackEnded(s)) {
                // Played out: the time runs on through the silence after the end.
                s->done = true;
                s->played += s->overrun;
            } else {
                StartRing(s);
            }
        } else {
            const std::uint64_t ahead = s->written - s->played;
            if (ahead < kLeadBytes) Fill(s, kLeadBytes - ahead);
        }
    }
    *time = s->target + static_cast<std::int64_t>(s->played * kUnitsPerSecond / kBytesPerSecond);
    return !s->done;
}
