// Ogg Vorbis encoding: sound in -1..1 to the bytes of an Ogg Vorbis stream, and a stereo
// file of it. Relies on libvorbisenc and libogg. The sound tests encode their fixtures
// with it too (the library target assetgen_vorbis).
#pragma once

#include <string>
#include <vector>

struct OggVorbisEncoding {
    int rate;
    float quality;         // libvorbisenc's VBR quality, -0.1 to 1.0
    int serial;            // the logical stream's serial number
    int packets_per_page;  // 0: pages as libogg fills them; n: a page after every n audio packets
};

// One stream of `channels` (1 to 8 vectors of samples, cut to the shortest); the last page
// carries the end of the stream. Empty (with a message on stderr) when the encoder refuses.
std::vector<unsigned char> EncodeOggVorbis(const std::vector<std::vector<float>>& channels,
                                           const OggVorbisEncoding& encoding);

// left and right hold the same number of samples in -1..1; quality is libvorbisenc's
// VBR quality (-0.1 to 1.0). False (with a message on stderr) on failure.
bool WriteOggVorbis(const std::string& path, const std::vector<float>& left,
                    const std::vector<float>& right, int rate, float quality);
