// The Ogg Vorbis reader behind platform/vorbis_file.h: libvorbisfile's OggVorbis_File
// held in a record of our own, over the caller's callbacks with their seek held within the
// source (vorbis_bounded_source.h), each call into it held to its budget of bytes read: a
// call that passes it fails as over a damaged file (the open, a read, a seek). A stream whose
// pages or headers the library would take but cannot decode safely, or would fail on after
// keeping what it read, is refused before the library gets it.
#include <vorbis/vorbisfile.h>

#include <new>

#include "platform/audio/vorbis_bounded_source.h"
#include "platform/audio/vorbis_check/vorbis_setup_check.h"
#include "platform/vorbis_file.h"

struct OggVorbisReader {
    OggVorbis_File file;
    audio::VorbisBoundedSource source;
};

static_assert(kOggVorbisHole == OV_HOLE, "hole code");

OggVorbisReader* OggVorbisOpen(void* source, const OggVorbisCallbacks& callbacks) {
    if (!audio::VorbisStreamDecodable(source, callbacks)) return nullptr;
    auto* reader = new (std::nothrow) OggVorbisReader;
    if (reader == nullptr) return nullptr;
    if (!audio::BoundVorbisSource(source, callbacks, &reader->source)) {
        delete reader;
        return nullptr;
    }
    ov_callbacks ov{};
    ov.read_func = &audio::VorbisBoundedRead;
    ov.seek_func = &audio::VorbisBoundedSeek;
    ov.close_func = callbacks.close != nullptr ? &audio::VorbisBoundedClose : nullptr;
    ov.tell_func = &audio::VorbisBoundedTell;
    audio::StartVorbisCall(&reader->source, audio::VorbisCall::kOpen);
    if (ov_open_callbacks(&reader->source, &reader->file, nullptr, 0, ov) != 0) {
        delete reader;
        return nullptr;
    }
    if (reader->source.cut) {
        OggVorbisClose(reader);
        return nullptr;
    }
    // The open ends by going to the first link's audio; where that link's audio is one page
    // and later links follow, the library drops the page's packets and stands at the second
    // link. Going to frame 0 puts it at the start of the first.
    if (ov_streams(&reader->file) > 1 && ov_pcm_tell(&reader->file) != 0 && OggVorbisPcmSeek(reader, 0) != 0) {
        OggVorbisClose(reader);
        return nullptr;
    }
    return reader;
}

void OggVorbisClose(OggVorbisReader* reader) {
    if (reader == nullptr) return;
    ov_clear(&reader->file);
    delete reader;
}

int OggVorbisLinks(OggVorbisReader* reader) { return static_cast<int>(ov_streams(&reader->file)); }

bool OggVorbisInfo(OggVorbisReader* reader, int link, int* channels, long* rate) {
    const vorbis_info* info = ov_info(&reader->file, link);
    if (info == nullptr) return false;
    *channels = info->channels;
    *rate = info->rate;
    return true;
}

std::int64_t OggVorbisPcmTotal(OggVorbisReader* reader, int link) { return ov_pcm_total(&reader->file, link); }

long OggVorbisRead(OggVorbisReader* reader, char* buffer, int bytes, int* link) {
    int section = 0;
    audio::StartVorbisCall(&reader->source, audio::VorbisCall::kRead);
    const long got = ov_read(&reader->file, buffer, bytes, 0, 2, 1, &section);
    *link = section;
    return reader->source.cut ? OV_EREAD : got;
}

int OggVorbisPcmSeek(OggVorbisReader* reader, std::int64_t frame) {
    audio::StartVorbisCall(&reader->source, audio::VorbisCall::kSeek);
    const int answer = ov_pcm_seek(&reader->file, frame);
    return reader->source.cut ? OV_EREAD : answer;
}
