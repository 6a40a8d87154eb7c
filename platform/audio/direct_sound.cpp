// The DirectSound stand-in: the DirectSound object (device, capabilities, buffer
// creation and duplication), the primary buffer (format record only) and secondary
// buffers over the software mixer, the one-device enumeration and the sound test hooks.
// Relies on sound_mixer.h, audio_device.h and the platform's COM table.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "platform/audio/audio_device.h"
#include "platform/audio/sound_mixer.h"
#include "platform/audio_hooks.h"
#include "platform/dsound.h"

// {47D4D946-62E8-11CF-93BC-444553540000}
const CLSID CLSID_DirectSound = {0x47D4D946, 0x62E8, 0x11CF, {0x93, 0xBC, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {279AFA83-4981-11CE-A521-0020AF0BE560}
const IID IID_IDirectSound = {0x279AFA83, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
// {279AFA85-4981-11CE-A521-0020AF0BE560}
const IID IID_IDirectSoundBuffer = {0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

namespace {

// Maps a step name to a failure count. It is a function-local static, so the map exists from its
// first use.
std::map<std::string, int>& Failures() {
    static std::map<std::string, int> failures;
    return failures;
}

// A missing step or a count of 0 does not fail. A positive count fails that many times, losing one
// each time. A negative count is never decremented, so it fails on every call. For example, a
// count of 2 makes the next two calls fail.
bool TakeFailure(const char* step) {
    auto& failures = Failures();
    auto it = failures.find(step);
    if (it == failures.end() || it->second == 0) return false;
    if (it->second > 0) --it->second;
    return true;
}

bool g_caps_override_on = false;
DSCAPS g_caps_override{};
// Only written by PrimaryBuffer::SetFormat and only read by LastPrimaryFormat.
WAVEFORMATEX g_primary_format{};
std::atomic<int> g_live_buffers{0};
std::atomic<int> g_live_blocks{0};

// fetch_sub returns the value before the decrement, so 1 means this was the last reference. The
// bytes are released with free to match the calloc in CreateSoundBuffer.
void ReleaseBlock(audio::SampleBlock* block) {
    if (block->references.fetch_sub(1) == 1) {
        std::free(block->bytes);
        delete block;
        --g_live_blocks;
    }
}

// The primary buffer: only its format matters here; it plays nothing of its own.
class PrimaryBuffer final : public IDirectSoundBuffer {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        return QueryOneInterface<IDirectSoundBuffer>(this, iid, IID_IDirectSoundBuffer, object);
    }
    // refs_ starts at 1, so the creator holds the first reference, and Release deletes the object
    // at 0. The other two classes here follow the same pattern.
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
        if (play != nullptr) *play = 0;
        if (write != nullptr) *write = 0;
        return DS_OK;
    }
    HRESULT GetStatus(DWORD* status) override {
        if (status == nullptr) return DSERR_INVALIDPARAM;
        *status = playing_ ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
        return DS_OK;
    }
    HRESULT Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT Play(DWORD, DWORD, DWORD flags) override {
        // Play is refused unless DSBPLAY_LOOPING is set.
        if ((flags & DSBPLAY_LOOPING) == 0) return DSERR_INVALIDPARAM;
        playing_ = true;
        return DS_OK;
    }
    HRESULT SetCurrentPosition(DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT SetFormat(const WAVEFORMATEX* format) override {
        // Any PCM format is stored without further checks.
        if (format == nullptr || format->wFormatTag != WAVE_FORMAT_PCM) return DSERR_BADFORMAT;
        g_primary_format = *format;
        return DS_OK;
    }
    HRESULT Stop() override {
        playing_ = false;
        return DS_OK;
    }
    HRESULT Unlock(void*, DWORD, void*, DWORD) override { return DSERR_INVALIDCALL; }

private:
    std::atomic<ULONG> refs_{1};
    bool playing_ = false;
};

// Duplicates share one SampleBlock through its reference count. Each buffer has its own voice_, so
// its position and playing state are its own.
class SecondaryBuffer final : public IDirectSoundBuffer {
public:
    // Takes one reference of the block.
    SecondaryBuffer(audio::SampleBlock* block, const WAVEFORMATEX& format) {
        voice_ = {};
        voice_.block = block;
        voice_.block_align = format.nBlockAlign;
        voice_.channels = format.nChannels;
        voice_.bits = format.wBitsPerSample;
        // The division rounds down, so a trailing partial frame is never played. For example, 1001
        // bytes at align 4 gives 250 frames. nBlockAlign is at least 1, because PlayableFormat
        // requires 1 or 2 channels and 8 or 16 bits.
        voice_.frame_count = block->size / format.nBlockAlign;
        // The step is a 16.16 fixed-point count of source frames per output frame. A source rate
        // equal to kOutputRate gives 65536, and half of it gives 32768. The 64-bit shift is there
        // because 96000 << 16 would not fit in 32 bits.
        voice_.step = static_cast<std::uint32_t>((static_cast<std::uint64_t>(format.nSamplesPerSec) << 16) /
                                                 audio::kOutputRate);
        format_ = format;
        ++g_live_buffers;
    }
    const WAVEFORMATEX& format() const { return format_; }
    audio::SampleBlock* block() const { return voice_.block; }

    HRESULT QueryInterface(REFIID iid, void** object) override {
        return QueryOneInterface<IDirectSoundBuffer>(this, iid, IID_IDirectSoundBuffer, object);
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) {
            // The voice is stopped under the mixer lock before the block reference is dropped. The
            // block's bytes are freed only when the last buffer sharing them goes.
            audio::LockMixer();
            audio::StopVoice(&voice_);
            audio::UnlockMixer();
            ReleaseBlock(voice_.block);
            --g_live_buffers;
            delete this;
        }
        return left;
    }
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
        audio::CatchUpManualAudio();
        audio::LockMixer();
        // The position is in bytes. For example, frame 100 at align 4 gives 400. The play and
        // write cursors get the same value.
        const DWORD position = voice_.frame * voice_.block_align;
        audio::UnlockMixer();
        if (play != nullptr) *play = position;
        if (write != nullptr) *write = position;
        return DS_OK;
    }
    HRESULT GetStatus(DWORD* status) override {
        if (status == nullptr) return DSERR_INVALIDPARAM;
        if (TakeFailure("DirectSoundBuffer.GetStatus")) return DSERR_GENERIC;
        audio::CatchUpManualAudio();
        audio::LockMixer();
        *status = voice_.playing ? (DSBSTATUS_PLAYING | (voice_.looping ? DSBSTATUS_LOOPING : 0)) : 0;
        audio::UnlockMixer();
        return DS_OK;
    }
    HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* first_bytes, void** second, DWORD* second_bytes,
                 DWORD /*flags*/) override {
        // Nothing is copied. The pointers returned point straight into the block, so writes are
        // seen by every duplicate sharing it.
        if (first == nullptr || first_bytes == nullptr) return DSERR_INVALIDPARAM;
        const DWORD size = voice_.block->size;
        // Rejecting bytes larger than size means a lock wraps at most once.
        if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
        if (TakeFailure("DirectSoundBuffer.Lock")) return DSERR_GENERIC;
        unsigned char* base = voice_.block->bytes;
        const DWORD to_end = size - offset;
        *first = base + offset;
        // A range that runs past the end wraps to the start. For example, offset 900 and 200 bytes
        // in a 1000-byte block give 100 bytes at offset 900 and 100 bytes at the start.
        if (bytes <= to_end) {
            *first_bytes = bytes;
            if (second != nullptr) *second = nullptr;
            if (second_bytes != nullptr) *second_bytes = 0;
        } else {
            *first_bytes = to_end;
            if (second == nullptr || second_bytes == nullptr) {
                *first_bytes = to_end;
            } else {
                *second = base;
                *second_bytes = bytes - to_end;
            }
        }
        return DS_OK;
    }
    HRESULT Play(DWORD, DWORD, DWORD flags) override {
        audio::CatchUpManualAudio();
        audio::LockMixer();
        // Apart from DSBPLAY_LOOPING, the flags and both other arguments are ignored.
        audio::StartVoice(&voice_, (flags & DSBPLAY_LOOPING) != 0);
        audio::UnlockMixer();
        return DS_OK;
    }
    HRESULT SetCurrentPosition(DWORD position) override {
        if (position >= voice_.block->size) return DSERR_INVALIDPARAM;
        audio::CatchUpManualAudio();
        audio::LockMixer();
        // The position rounds down to a frame boundary. For example, 403 at align 4 becomes frame
        // 100. The fractional step position is cleared as well.
        voice_.frame = position / voice_.block_align;
        voice_.fraction = 0;
        audio::UnlockMixer();
        return DS_OK;
    }
    HRESULT SetFormat(const WAVEFORMATEX*) override { return DSERR_INVALIDCALL; }
    HRESULT Stop() override {
        audio::CatchUpManualAudio();
        audio::LockMixer();
        audio::StopVoice(&voice_);
        audio::UnlockMixer();
        return DS_OK;
    }
    HRESULT Unlock(void* first, DWORD first_bytes, void* second, DWORD second_bytes) override {
        if (TakeFailure("DirectSoundBuffer.Unlock")) return DSERR_GENERIC;
        const unsigned char* base = voice_.block->bytes;
        const unsigned char* end = base + voice_.block->size;
        // The range must lie within the block. A pointer at the very end is accepted with a length
        // of 0.
        const auto inside = [&](void* p, DWORD n) {
            const unsigned char* c = static_cast<const unsigned char*>(p);
            return c >= base && c <= end && n <= static_cast<DWORD>(end - c);
        };
        if (first == nullptr || !inside(first, first_bytes)) return DSERR_INVALIDPARAM;
        if (second != nullptr && !inside(second, second_bytes)) return DSERR_INVALIDPARAM;
        return DS_OK;
    }

private:
    std::atomic<ULONG> refs_{1};
    audio::Voice voice_;
    WAVEFORMATEX format_;
};

// nBlockAlign must equal the frame size, so 16-bit stereo needs 4. The rate limits are the same
// ones GetCaps reports.
bool PlayableFormat(const WAVEFORMATEX* f) {
    if (f == nullptr || f->wFormatTag != WAVE_FORMAT_PCM) return false;
    if (f->nChannels < 1 || f->nChannels > 2) return false;
    if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) return false;
    if (f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8) return false;
    return f->nSamplesPerSec >= kMinSoundRate && f->nSamplesPerSec <= kMaxSoundRate;
}

// output_ is set only when Initialize acquires the output, and the destructor releases it.
// Cooperative level, caps, creation and duplication all return DSERR_UNINITIALIZED until then.
class DirectSoundObject final : public IDirectSound {
public:
    ~DirectSoundObject() {
        if (output_) audio::ReleaseOutput();
    }
    HRESULT QueryInterface(REFIID iid, void** object) override {
        return QueryOneInterface<IDirectSound>(this, iid, IID_IDirectSound, object);
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT Initialize(const GUID*) override {
        if (output_) return DSERR_ALREADYINITIALIZED;
        if (TakeFailure("DirectSound.Initialize")) return DSERR_NODRIVER;
        if (!audio::AcquireOutput()) return DSERR_NODRIVER;
        output_ = true;
        return DS_OK;
    }
    HRESULT SetCooperativeLevel(HWND, DWORD level) override {
        if (!output_) return DSERR_UNINITIALIZED;
        // Nothing is stored: levels from DSSCL_NORMAL up to 4 are simply accepted.
        return level >= DSSCL_NORMAL && level <= 4 ? DS_OK : DSERR_INVALIDPARAM;
    }
    HRESULT GetCaps(DSCAPS* caps) override {
        if (caps == nullptr) return DSERR_INVALIDPARAM;
        if (!output_) return DSERR_UNINITIALIZED;
        if (g_caps_override_on) {
            *caps = g_caps_override;
            return DS_OK;
        }
        std::memset(caps, 0, sizeof(*caps));
        caps->dwSize = sizeof(*caps);
        caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                        DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO | DSCAPS_SECONDARY8BIT |
                        DSCAPS_SECONDARY16BIT;
        caps->dwMinSecondarySampleRate = kMinSoundRate;
        caps->dwMaxSecondarySampleRate = kMaxSoundRate;
        caps->dwPrimaryBuffers = 1;
        return DS_OK;
    }
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown* outer) override {
        if (buffer == nullptr) return DSERR_INVALIDPARAM;
        *buffer = nullptr;
        if (!output_) return DSERR_UNINITIALIZED;
        if (desc == nullptr || outer != nullptr) return DSERR_INVALIDPARAM;
        if (TakeFailure("DirectSound.CreateSoundBuffer")) return DSERR_GENERIC;
        if ((desc->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0) {
            // A primary buffer needs a size of 0 and no format. Each call makes a new
            // PrimaryBuffer.
            if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr) return DSERR_INVALIDPARAM;
            *buffer = new (std::nothrow) PrimaryBuffer();
            return *buffer != nullptr ? DS_OK : DSERR_OUTOFMEMORY;
        }
        const WAVEFORMATEX* format = desc->lpwfxFormat;
        if (!PlayableFormat(format)) return DSERR_BADFORMAT;
        if (desc->dwBufferBytes < format->nBlockAlign || desc->dwBufferBytes > kMaxSoundBufferBytes) {
            return DSERR_INVALIDPARAM;
        }
        auto* block = new (std::nothrow) audio::SampleBlock;
        if (block == nullptr) return DSERR_OUTOFMEMORY;
        // The sample bytes start zero-filled.
        block->bytes = static_cast<unsigned char*>(std::calloc(desc->dwBufferBytes, 1));
        if (block->bytes == nullptr) {
            delete block;
            return DSERR_OUTOFMEMORY;
        }
        block->size = desc->dwBufferBytes;
        // This one reference passes to the SecondaryBuffer. If construction fails, ReleaseBlock
        // frees the block and lowers g_live_blocks.
        block->references.store(1);
        ++g_live_blocks;
        auto* made = new (std::nothrow) SecondaryBuffer(block, *format);
        if (made == nullptr) {
            ReleaseBlock(block);
            return DSERR_OUTOFMEMORY;
        }
        *buffer = made;
        return DS_OK;
    }
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override {
        if (duplicate == nullptr) return DSERR_INVALIDPARAM;
        *duplicate = nullptr;
        if (!output_) return DSERR_UNINITIALIZED;
        // Only SecondaryBuffer objects from this file can be duplicated. A primary buffer or any
        // other object gives DSERR_INVALIDPARAM.
        auto* source = dynamic_cast<SecondaryBuffer*>(original);
        if (source == nullptr) return DSERR_INVALIDPARAM;
        if (TakeFailure("DirectSound.DuplicateSoundBuffer")) return DSERR_GENERIC;
        // The duplicate's reference is taken before construction and given back if allocation
        // fails.
        source->block()->references.fetch_add(1);
        auto* made = new (std::nothrow) SecondaryBuffer(source->block(), source->format());
        if (made == nullptr) {
            ReleaseBlock(source->block());
            return DSERR_OUTOFMEMORY;
        }
        *duplicate = made;
        return DS_OK;
    }

private:
    std::atomic<ULONG> refs_{1};
    bool output_ = false;
};

HRESULT CreateDirectSound(REFIID iid, void** object) {
    if (TakeFailure("DirectSound.Create")) return DSERR_GENERIC;
    auto* made = new (std::nothrow) DirectSoundObject();
    if (made == nullptr) return E_OUTOFMEMORY;
    // Under COM rules a successful QueryInterface adds its own reference. Releasing the creation
    // reference then leaves the caller with the only one, and a failed query deletes the object.
    const HRESULT result = made->QueryInterface(iid, object);
    made->Release();
    return result;
}

// The constructor runs during static initialization, so the factory is registered before any code
// asks for CLSID_DirectSound.
struct Registration {
    Registration() { RegisterComClass(CLSID_DirectSound, &CreateDirectSound); }
};
Registration g_registration;

}  // namespace

// Reports a single device through one callback with a null GUID. The callback's return value is
// ignored.
HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, void* context) {
    if (callback == nullptr) return DSERR_INVALIDPARAM;
    callback(nullptr, "Primary Sound Driver", "", context);
    return DS_OK;
}

namespace platform_hooks {

void SetSoundCapsOverride(const DSCAPS* caps) {
    // A null caps turns the override off and keeps the old copy unused.
    g_caps_override_on = caps != nullptr;
    if (caps != nullptr) g_caps_override = *caps;
}
WAVEFORMATEX LastPrimaryFormat() { return g_primary_format; }
// A count of 0 turns the failure off, and a negative count fails every time, as TakeFailure shows.
void SetSoundFailure(const char* step, int count) { Failures()[step] = count; }
void ClearSoundFailures() { Failures().clear(); }
int LiveSoundBuffers() { return g_live_buffers.load(); }
int LiveSampleBlocks() { return g_live_blocks.load(); }

}  // namespace platform_hooks
