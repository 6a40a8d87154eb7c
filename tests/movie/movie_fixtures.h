// Movie files made by the tests: Ogg Theora (optionally with an interleaved Vorbis track)
// through libtheoraenc and libvorbisenc, other formats through FFmpeg's encoders, and
// the reference decode of a Theora file through libtheoradec plus the conversion written
// out from its formula.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TheoraFixture {
    int coded_width = 32;
    int coded_height = 32;
    int picture_width = 32;
    int picture_height = 32;
    int picture_x = 0;
    int picture_y = 0;
    int frames = 24;
    int keyframe_interval = 8;
    std::uint32_t fps_numerator = 25;
    std::uint32_t fps_denominator = 1;
    // Pages are cut at about this many bytes (0: libogg's own choice); small values make
    // packets run over page ends.
    int page_fill = 0;
    bool page_per_packet = false;
    bool with_vorbis = false;
    // The Vorbis pages are flushed after every frame, interleaved with the pictures as a
    // muxer would write them, instead of when libogg fills a page.
    bool vorbis_page_per_frame = false;
    int pixel_format = 0;  // 0 4:2:0, 2 4:2:2, 3 4:4:4
    // The right half of the coded frame is an alpha ramp instead of the pattern: grey
    // (Cb = Cr = 128) with Y rising from 16 at its left column to 235 at its right one, the
    // same in every row and frame.
    bool alpha_ramp_right_half = false;
};

// A 48x32 coded frame whose 40x30 picture sits at (4, 2), so every reader has to crop.
TheoraFixture CroppedTheoraFixture(int frames);
// Two frames of 16x16, coded and shown: the smallest movie the tests open.
TheoraFixture TinyTheoraFixture();

// The bytes of an Ogg Theora file; frame k's picture is a pattern of k.
std::vector<std::uint8_t> MakeTheoraFile(const TheoraFixture& fixture);
// The file with its identification header claiming coded frames of width x height
// (multiples of 16) and pictures of picture_width x picture_height at (0, 0) (0: the
// coded size), and the page's checksum made right again; the frames stay as they were
// encoded.
std::vector<std::uint8_t> WithTheoraFrameSize(std::vector<std::uint8_t> file, int width, int height,
                                              int picture_width = 0, int picture_height = 0);
// The file with its Theora identification header stating version 3.3.0, which the
// engine's Theora decoder refuses and FFmpeg's plays: the file then opens in the media
// player, as a movie of another format. The page's checksum is made right again.
std::vector<std::uint8_t> WithTheoraVersionForMediaPlayer(std::vector<std::uint8_t> file);
// The file (with_vorbis) with its Vorbis identification header stating `rate` samples a
// second, and the page's checksum made right again; the sound stays as it was encoded (8 kHz
// mono).
std::vector<std::uint8_t> WithVorbisRate(std::vector<std::uint8_t> file, std::uint32_t rate);
// An Ogg file with only a Vorbis stream.
std::vector<std::uint8_t> MakeVorbisOnlyFile();
// An Ogg file with the Theora headers and no video frame.
std::vector<std::uint8_t> MakeTheoraHeadersOnly(const TheoraFixture& fixture);

// Every frame of a Theora file decoded independently, as 32-bit pixels (blue, green,
// red, 255) of the picture rectangle, rows of width x 4 bytes.
struct ReferenceFrames {
    int width = 0;
    int height = 0;
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<int> key_frames;  // 1 for a key frame, per frame
};
ReferenceFrames DecodeTheoraReference(const std::vector<std::uint8_t>& file);
// What an alpha movie shows at (x, y) of reference frame k, as 0xAARRGGBB: the colour of
// the frame's left half with the red of its right half as alpha.
std::uint32_t AlphaMovieArgb(const ReferenceFrames& reference, int k, int x, int y);
// Writes to `path` a six-frame Theora file of `width` x 32 pictures whose right half is the
// alpha ramp (an alpha movie `width` / 2 wide), and returns its reference decode.
ReferenceFrames WriteAlphaRampMovie(const std::string& path, int width);

// A video-only file of another format through FFmpeg's encoders; `container` is a
// format name ("mpeg", "mp4", "webm", "avi") and `codec` an encoder name. Empty when this
// build of the libraries lacks the encoder. Frame k is a solid colour of k.
// With `sound_codec` (an encoder name) the file also has a 44.1 kHz stereo sound track of
// FfmpegSoundSample, `sound_ms` long (-1: as long as the pictures).
std::vector<std::uint8_t> MakeFfmpegFile(const char* container, const char* codec, int width, int height, int frames,
                                         int fps, const char* sound_codec = nullptr, int sound_ms = -1);
// Like MakeFfmpegFile, without sound, 25 frames a second, of pictures in `pixel_format`
// (an AVPixelFormat: planar YUV 4:2:0, 4:2:2 or 4:4:4) that are no flat colour: frame k is
// a pattern of k whose every column and row differs from the next, but for the last two
// columns, which are white.
std::vector<std::uint8_t> MakeFfmpegPatternFile(const char* container, const char* codec, int width, int height,
                                                int frames, int pixel_format);
// The first picture of the file at `path` as FFmpeg plays it: decoded by libavcodec and
// converted by libswscale (bilinear) into 32-bit pixels laid out as FFmpeg lays out its own
// frames, then returned as rows of width x 4 bytes (blue, green, red, 255). Empty frames
// when the file does not decode.
ReferenceFrames DecodeFfmpegFirstFrame(const std::string& path);
// A Matroska file of `frames` MPEG-4 pictures of 64 x 48, 25 a second (frame k a solid
// colour of k), with a sound track of 16-bit stereo PCM stating `rate` samples a second,
// all of it one packet of `samples` samples of FfmpegSoundSample. Empty without the
// MPEG-4 encoder.
std::vector<std::uint8_t> MakeOnePacketSoundFile(int rate, int samples, int frames);
// A part of a sound track made by MakeSoundPartsFile: `ms` of a sine of `tone` Hz at half
// of full scale, `rate` samples a second, alike in all of its `channels` channels. Their
// layout is FFmpeg's usual one for the count (none beyond 8, 16 and 24), or with a `mask`
// the channels it names. Its samples are of `sample_format` (a name such as "s16p"; null:
// the encoder's first), and its times are moved `shift_ms` later than where the part
// before ends (the decoding times stay: a part before a shifted one keeps its times, so
// that shifting only the first part makes the second go back).
struct SoundPart {
    int rate;
    int channels;
    int tone;
    int ms;
    std::uint64_t mask = 0;
    const char* sample_format = nullptr;
    int shift_ms = 0;
};
struct SoundPartsMovie {
    const char* container;  // a format name: "matroska", "mpegts", "mpeg", "avi"
    const char* video;      // the pictures' encoder: 64 x 48, 25 a second, as long as the sound
    const char* sound;      // the sound's encoder
    // Coded one after another by an encoder each, into one track whose header is the first
    // part's.
    std::vector<SoundPart> parts;
    // Each (AAC) packet written behind an ADTS header of its own part's rate and channels.
    bool adts = false;
    // The track's header (FLAC: its STREAMINFO too) states this many channels (0: the first
    // part's).
    int stated_channels = 0;
    // Sound packets [damaged_from, damaged_from + damaged_count) have their first four bytes
    // (an MPEG audio frame's header) zeroed.
    int damaged_from = 0;
    int damaged_count = 0;
    // Each damaged packet is joined to the end of the packet before it instead: a packet
    // of a good frame and a damaged one.
    bool damaged_joined = false;
    // Sound packets [removed_from, removed_from + removed_count) are left out of the file
    // (a program stream is then written in packets of 256 bytes, each frame starting one).
    int removed_from = 0;
    int removed_count = 0;
    // Sound packets [joined_from, joined_from + joined_count) are each joined, undamaged, to
    // the end of the packet before it.
    int joined_from = 0;
    int joined_count = 0;
};
// The bytes of that movie; empty when this build of the libraries lacks an encoder or the
// container. With `part_starts_us`, the time each part's first packet has in the file
// (microseconds from the pictures' start) is put there.
std::vector<std::uint8_t> MakeSoundPartsFile(const SoundPartsMovie& movie,
                                             std::vector<std::int64_t>* part_starts_us = nullptr);
// Sample i of channel 0 (left) or 1 (right) of those sound tracks: a ramp that repeats
// every 20,000 samples, the right channel the left one negated.
int FfmpegSoundSample(std::int64_t i, int channel);
// The colour of frame k in those files (red, green, blue).
void FfmpegFrameColour(int k, int* red, int* green, int* blue);

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
