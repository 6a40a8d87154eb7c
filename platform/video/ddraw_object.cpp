// The DirectDraw object of the display stand-in with its clipper and palette objects:
// cooperative level, display modes (recorded; see display_modes.cpp), surface creation
// in system memory, the virtual vertical blank and the device report. Registered with
// the platform's COM table under CLSID_DirectDraw7. Video memory and the 3-D interface
// come from the OpenGL stand-in (platform/opengl/) when a GL context can be made.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/opengl/gl_backend.h"
#include "platform/video/ddraw_objects.h"
#include "platform/video/overlay_surface.h"

const CLSID CLSID_DirectDraw7 = {0x5f0b7a31, 0x1c2e, 0x4d6a, {0x9a, 0x10, 0x3e, 0x52, 0x70, 0x01, 0xd0, 0x07}};
const IID IID_IDirectDraw7 = {0x5f0b7a32, 0x1c2e, 0x4d6a, {0x9a, 0x10, 0x3e, 0x52, 0x70, 0x01, 0xd0, 0x07}};
const IID IID_IDirectDraw = {0x5f0b7a33, 0x1c2e, 0x4d6a, {0x9a, 0x10, 0x3e, 0x52, 0x70, 0x01, 0xd0, 0x07}};
const IID IID_IDirect3D7 = {0x5f0b7a34, 0x1c2e, 0x4d6a, {0x9a, 0x10, 0x3e, 0x52, 0x70, 0x01, 0xd0, 0x07}};
const IID IID_IDirectDrawSurface7 = {0x5f0b7a35, 0x1c2e, 0x4d6a, {0x9a, 0x10, 0x3e, 0x52, 0x70, 0x01, 0xd0, 0x07}};
const IID IID_IDirectDrawClipper = {0x5f0b7a36, 0x1c2e, 0x4d6a, {0x9a, 0x10, 0x3e, 0x52, 0x70, 0x01, 0xd0, 0x07}};
const IID IID_IDirectDrawPalette = {0x5f0b7a37, 0x1c2e, 0x4d6a, {0x9a, 0x10, 0x3e, 0x52, 0x70, 0x01, 0xd0, 0x07}};

namespace display {
namespace {

// Factory the COM table calls. QueryInterface adds the caller's reference and the Release after it
// drops the factory's own, so on success the caller holds the object and an unknown iid leaves no
// object alive.
HRESULT CreateDirectDrawInstance(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    auto* created = new (std::nothrow) DirectDrawObject();
    if (created == nullptr) return E_OUTOFMEMORY;
    const HRESULT result = created->QueryInterface(iid, object);
    created->Release();
    return result;
}

// The class is registered when this unit is linked, which any use of CLSID_DirectDraw7
// guarantees.
struct Registration {
    // Runs when this unit's static objects are initialized, so the class is in the table before
    // program code asks the table for CLSID_DirectDraw7.
    Registration() { RegisterComClass(CLSID_DirectDraw7, &CreateDirectDrawInstance); }
};
Registration g_registration;

// A flag outside this set makes SetCooperativeLevel fail. DDSCL_MULTITHREADED and
// DDSCL_FPUPRESERVE are accepted and kept in level_, but nothing in this file acts on them.
constexpr DWORD kKnownLevels = DDSCL_FULLSCREEN | DDSCL_NORMAL | DDSCL_EXCLUSIVE | DDSCL_MULTITHREADED |
                               DDSCL_FPUPRESERVE;

}  // namespace

// ---- clipper ---------------------------------------------------------------------------
HRESULT ClipperObject::QueryInterface(REFIID iid, void** object) {
    return QueryOneInterface<IDirectDrawClipper>(this, iid, IID_IDirectDrawClipper, object);
}
ULONG ClipperObject::AddRef() { return ++refs_; }
// The count is read into left before delete, so no member is touched once the object may be gone;
// the same pattern serves the palette and DirectDraw objects.
ULONG ClipperObject::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}
// Null clears the window. A handle that is not a live window is refused and the old window stays;
// the flags argument is ignored.
HRESULT ClipperObject::SetHWnd(DWORD, HWND window) {
    if (window != nullptr && !IsWindow(window)) return DDERR_INVALIDPARAMS;
    window_ = window;
    return DD_OK;
}
HRESULT ClipperObject::GetHWnd(HWND* window) {
    if (window == nullptr) return DDERR_INVALIDPARAMS;
    *window = window_;
    return DD_OK;
}

// ---- palette ---------------------------------------------------------------------------
PaletteObject::PaletteObject(const PALETTEENTRY* entries) {
    // The copy always takes the full size of entries_, so a non-null entries must point at a whole
    // table; CreatePalette never passes null.
    if (entries != nullptr) std::memcpy(entries_, entries, sizeof(entries_));
}
HRESULT PaletteObject::QueryInterface(REFIID iid, void** object) {
    return QueryOneInterface<IDirectDrawPalette>(this, iid, IID_IDirectDrawPalette, object);
}
ULONG PaletteObject::AddRef() { return ++refs_; }
ULONG PaletteObject::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}
HRESULT PaletteObject::SetEntries(DWORD, DWORD start, DWORD count, const PALETTEENTRY* entries) {
    // start is checked first so kEntryCount - start cannot wrap below zero. Were kEntryCount 256,
    // start 250 with count 6 copies entries 250 to 255 and count 7 fails; start equal to
    // kEntryCount with count 0 passes and copies nothing.
    if (entries == nullptr || start > kEntryCount || count > kEntryCount - start) return DDERR_INVALIDPARAMS;
    std::memcpy(entries_ + start, entries, count * sizeof(PALETTEENTRY));
    return DD_OK;
}
HRESULT PaletteObject::GetEntries(DWORD, DWORD start, DWORD count, PALETTEENTRY* entries) {
    // The same range rule as SetEntries, here bounding the read from entries_.
    if (entries == nullptr || start > kEntryCount || count > kEntryCount - start) return DDERR_INVALIDPARAMS;
    std::memcpy(entries, entries_ + start, count * sizeof(PALETTEENTRY));
    return DD_OK;
}

// ---- DirectDraw object -------------------------------------------------------------------
DirectDrawObject::DirectDrawObject() = default;

DirectDrawObject::~DirectDrawObject() {
    // Releasing the object ends its exclusive mode and with it the program's display mode.
    if (changed_mode_) RestoreDesktopMode(window_);
}

// A null out-pointer is refused before anything else. Each branch that returns S_OK here adds a
// reference for the caller.
HRESULT DirectDrawObject::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDirectDraw7) {
        AddRef();
        *object = static_cast<IDirectDraw7*>(this);
        return S_OK;
    }
    // The 3-D interface while GL can carry it. The older interface, which the overlay
    // probe reads the capabilities through, only while overlays are offered: it is this
    // object (GetCaps and CreateSurface are read through IDirectDraw7).
    if (iid == IID_IDirect3D7) return gl_backend::CreateDirect3D(this, object);
    // The older interface is answered with this same IDirectDraw7 pointer, so its caller shares
    // this object and its reference count.
    if (iid == IID_IDirectDraw && OverlaysOffered()) {
        AddRef();
        *object = static_cast<IDirectDraw7*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}
ULONG DirectDrawObject::AddRef() { return ++refs_; }
ULONG DirectDrawObject::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

// Almost every method below, CreateClipper aside, refuses with DDERR_NOTINITIALIZED until this has
// run once; a second call fails and changes nothing.
HRESULT DirectDrawObject::Initialize(GUID*) {
    if (initialized_) return DDERR_ALREADYINITIALIZED;
    initialized_ = true;
    return DD_OK;
}

HRESULT DirectDrawObject::SetCooperativeLevel(HWND window, DWORD flags) {
    if (!initialized_) return DDERR_NOTINITIALIZED;
    if ((flags & ~kKnownLevels) != 0) return DDERR_INVALIDPARAMS;
    const bool normal = (flags & DDSCL_NORMAL) != 0;
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    const bool full_screen = (flags & DDSCL_FULLSCREEN) != 0;
    // Exactly one of normal and exclusive, with full-screen exactly when exclusive.
    // FULLSCREEN|EXCLUSIVE passes and NORMAL alone passes. NORMAL|FULLSCREEN fails because
    // exclusive differs from full_screen, EXCLUSIVE alone fails the same way, and 0 fails because
    // normal equals exclusive.
    if (normal == exclusive || exclusive != full_screen) return DDERR_INVALIDPARAMS;
    if (window != nullptr && !IsWindow(window)) return DDERR_INVALIDPARAMS;
    if (exclusive && window == nullptr) return DDERR_INVALIDPARAMS;
    // Leaving the exclusive level gives the display back to the desktop.
    if (normal && this->exclusive() && changed_mode_) {
        RestoreDesktopMode(window_);
        changed_mode_ = false;
    }
    // A null window, allowed only at normal level, keeps the earlier window_ and notify window.
    if (window != nullptr) {
        window_ = window;
        SetDisplayNotifyWindow(window);
    }
    // The flags are stored whole. CreateSurface treats level_ 0 as no level set, which this method
    // can never store because flags of 0 fail the check above.
    level_ = flags;
    return DD_OK;
}

HRESULT DirectDrawObject::SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD refresh, DWORD) {
    if (!initialized_) return DDERR_NOTINITIALIZED;
    if (!exclusive()) return DDERR_NOEXCLUSIVEMODE;
    // Width and height are capped at 0x7FFF before the int casts, so a value such as 0x80000000
    // cannot become negative in the mode record. The fifth argument is ignored.
    if (width > 0x7FFF || height > 0x7FFF ||
        !IsModeSupported(static_cast<int>(width), static_cast<int>(height), static_cast<int>(bits),
                         static_cast<int>(refresh))) {
        return DDERR_INVALIDMODE;
    }
    SetProgramMode(DisplayMode{static_cast<int>(width), static_cast<int>(height), static_cast<int>(bits),
                               static_cast<int>(refresh)},
                   window_);
    // This flag is what later lets RestoreDisplayMode, a switch to normal level or the destructor
    // give the desktop mode back.
    changed_mode_ = true;
    return DD_OK;
}

HRESULT DirectDrawObject::RestoreDisplayMode() {
    if (!initialized_) return DDERR_NOTINITIALIZED;
    // Without a changed mode nothing is restored and the call still succeeds.
    if (changed_mode_) RestoreDesktopMode(window_);
    changed_mode_ = false;
    return DD_OK;
}

HRESULT DirectDrawObject::GetDisplayMode(DDSURFACEDESC2* description) {
    // Null is checked before initialization, so an uninitialized object given null answers
    // DDERR_INVALIDPARAMS.
    if (description == nullptr) return DDERR_INVALIDPARAMS;
    if (!initialized_) return DDERR_NOTINITIALIZED;
    const DisplayMode mode = CurrentMode();
    // The struct is zeroed, so fields not set here read 0, and dwSize is rewritten whatever the
    // caller put there.
    std::memset(description, 0, sizeof(*description));
    description->dwSize = sizeof(*description);
    description->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    description->dwWidth = static_cast<DWORD>(mode.width);
    description->dwHeight = static_cast<DWORD>(mode.height);
    // The pitch has no row padding: 800 wide at 16 bits gives 800 * 2 = 1600 bytes, and 8 bits
    // gives one byte a pixel.
    description->lPitch = mode.width * (mode.bits / 8);
    description->dwRefreshRate = static_cast<DWORD>(mode.refresh);
    description->ddpfPixelFormat = FormatForBits(mode.bits);
    return DD_OK;
}

// The new clipper goes out with no AddRef here, so the caller owns the reference it was
// constructed with.
HRESULT DirectDrawObject::CreateClipper(DWORD, IDirectDrawClipper** clipper, IUnknown* outer) {
    if (clipper == nullptr) return DDERR_INVALIDPARAMS;
    *clipper = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* created = new (std::nothrow) ClipperObject();
    if (created == nullptr) return DDERR_OUTOFMEMORY;
    *clipper = created;
    return DD_OK;
}

HRESULT DirectDrawObject::CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette,
                                        IUnknown* outer) {
    if (palette == nullptr) return DDERR_INVALIDPARAMS;
    *palette = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if (!initialized_) return DDERR_NOTINITIALIZED;
    // Only 8-bit palettes with a starting table are made; other DDPCAPS flags are not looked at.
    // The table is copied, so the caller's array may be freed afterwards.
    if ((flags & DDPCAPS_8BIT) == 0 || entries == nullptr) return DDERR_INVALIDPARAMS;
    auto* created = new (std::nothrow) PaletteObject(entries);
    if (created == nullptr) return DDERR_OUTOFMEMORY;
    *palette = created;
    return DD_OK;
}

HRESULT DirectDrawObject::CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface7** surface,
                                        IUnknown* outer) {
    // After this point *surface is null, so every later failure, including those of
    // CreateOverlaySurface, hands back null.
    if (surface == nullptr || description == nullptr) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if (!initialized_) return DDERR_NOTINITIALIZED;
    // Any successful cooperative level, normal or exclusive, allows surfaces; only a flip chain
    // needs exclusive (below).
    if (level_ == 0) return DDERR_NOEXCLUSIVEMODE;  // no cooperative level yet
    if ((description->dwFlags & DDSD_CAPS) == 0) return DDERR_INVALIDPARAMS;
    DDSCAPS2 caps = description->ddsCaps;
    // Overlay requests leave here before the memory, size and format rules below;
    // CreateOverlaySurface applies its own.
    if ((caps.dwCaps & DDSCAPS_OVERLAY) != 0) return CreateOverlaySurface(description, surface);
    // Video memory is GL storage (below), when a GL context can be made; no overlays.
    // Everything else lives in system memory. A test may give the display video memory:
    // surfaces asked for in it or for the 3-D device then report being there (their pixels
    // are plain memory all the same).
    const bool video = HasVideoMemory() && (caps.dwCaps & (DDSCAPS_OVERLAY | DDSCAPS_SYSTEMMEMORY)) == 0 &&
                       (caps.dwCaps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_3DDEVICE | DDSCAPS_LOCALVIDMEM)) != 0;
    // A request naming video memory fails here unless the test switch made video true, or
    // gl_backend::BelongsInVideoMemory accepts the caps and gl_backend::VideoMemoryAvailable
    // reports true. VIDEOMEMORY together with SYSTEMMEMORY makes video false even with the switch
    // on.
    const bool needs_video = (caps.dwCaps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_OVERLAY | DDSCAPS_LOCALVIDMEM)) != 0;
    if (!video && needs_video &&
        (!gl_backend::BelongsInVideoMemory(caps) || !gl_backend::VideoMemoryAvailable())) {
        return DDERR_OUTOFVIDEOMEMORY;
    }
    const DisplayMode mode = CurrentMode();
    const bool primary = (caps.dwCaps & DDSCAPS_PRIMARYSURFACE) != 0;
    int width;
    int height;
    DDPIXELFORMAT format;
    // The primary takes its size and format from the current mode, so a description that sets any
    // of width, height or pixel format is refused rather than ignored.
    if (primary) {
        if ((description->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) != 0) return DDERR_INVALIDPARAMS;
        width = mode.width;
        height = mode.height;
        format = FormatForBits(mode.bits);
    } else {
        if ((description->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) {
            return DDERR_INVALIDPARAMS;
        }
        // Sides run from 1 to kMaxDirectDrawSurfaceSide and are checked as DWORDs before the int
        // cast, so an oversized value cannot turn negative.
        if (description->dwWidth == 0 || description->dwHeight == 0 || description->dwWidth > kMaxDirectDrawSurfaceSide ||
            description->dwHeight > kMaxDirectDrawSurfaceSide) {
            return DDERR_INVALIDPARAMS;
        }
        width = static_cast<int>(description->dwWidth);
        height = static_cast<int>(description->dwHeight);
        if ((description->dwFlags & DDSD_PIXELFORMAT) != 0) {
            format = description->ddpfPixelFormat;
            const DWORD bits = format.dwRGBBitCount;
            // YUV layouts live in GL storage only (platform/opengl/yuv_surface.h).
            if ((format.dwFlags & DDPF_FOURCC) != 0 && (caps.dwCaps & DDSCAPS_OVERLAY) == 0) {
                // Whatever GL returns, success or failure, is returned as is; no system-memory
                // attempt follows. The overlay test above always holds here, since overlay
                // requests already left.
                return gl_backend::CreateYuvSurface(this, width, height, format, caps, surface);
            }
            // Any other stated format must give 8, 16, 24 or 32 bits; its channel masks are not
            // checked here.
            if ((format.dwFlags & DDPF_FOURCC) != 0 || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
                return DDERR_INVALIDPIXELFORMAT;
            }
        } else if ((caps.dwCaps & DDSCAPS_ZBUFFER) != 0) {
            // A depth buffer without DDSD_PIXELFORMAT is refused instead of taking the mode's
            // colour format as other surfaces do.
            return DDERR_INVALIDPIXELFORMAT;
        } else {
            // An offscreen surface without a format takes the current mode's, so one made under a
            // 16-bit mode is 16-bit.
            format = FormatForBits(mode.bits);
        }
    }
    const bool flipping = (caps.dwCaps & DDSCAPS_FLIP) != 0;
    DWORD back_count = 0;
    if (flipping) {
        // A flip chain must be the primary, at exclusive level, marked complex, with 1 to 3 back
        // buffers stated. PRIMARYSURFACE|FLIP|COMPLEX with a count of 2 yields a front and two
        // backs; a count of 4, or no COMPLEX, fails.
        if (!primary || !exclusive() || (caps.dwCaps & DDSCAPS_COMPLEX) == 0 ||
            (description->dwFlags & DDSD_BACKBUFFERCOUNT) == 0 || description->dwBackBufferCount == 0 ||
            description->dwBackBufferCount > 3) {
            return DDERR_INVALIDPARAMS;
        }
        back_count = description->dwBackBufferCount;
    }
    // Textures, 3-D targets, depth buffers and video memory live in GL when it is there;
    // otherwise (or for a layout GL does not hold) in system memory as below.
    if (gl_backend::BelongsInVideoMemory(caps)) {
        // Any result other than DD_OK from GL is dropped, and the request goes on to the
        // system-memory path, which may still refuse it just below.
        const HRESULT made = gl_backend::CreateVideoSurface(this, width, height, format, caps,
                                                           static_cast<int>(back_count), surface);
        if (made == DD_OK) return DD_OK;
    }
    // A video-memory request that GL could not make fails here unless the test switch set video.
    // Textures and 3-D targets that named no memory land in system memory.
    if (!video && needs_video) return DDERR_OUTOFVIDEOMEMORY;
    // Exactly one memory flag is added, so the reported caps say where the pixels are; only the
    // local copy changes, never the caller's description.
    caps.dwCaps |= video ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
    if (primary) caps.dwCaps |= DDSCAPS_FRONTBUFFER;
    auto* created = new (std::nothrow) SurfaceObject(this, width, height, format, caps);
    if (created == nullptr) return DDERR_OUTOFMEMORY;
    // Each back buffer shares the front's size, format and memory flag but drops the primary and
    // front-buffer flags. If one cannot be allocated, the front is released and no surface is
    // handed out.
    for (DWORD i = 0; i < back_count; ++i) {
        DDSCAPS2 back_caps = caps;
        back_caps.dwCaps &= ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER);
        back_caps.dwCaps |= DDSCAPS_BACKBUFFER;
        auto* back = new (std::nothrow) SurfaceObject(this, width, height, format, back_caps);
        if (back == nullptr) {
            created->Release();
            return DDERR_OUTOFMEMORY;
        }
        created->AddBackBuffer(back);
    }
    *surface = created;
    return DD_OK;
}

// Reached only from CreateSurface after its null, aggregation, initialization and level checks, so
// both pointers are non-null and *surface is already null.
HRESULT DirectDrawObject::CreateOverlaySurface(DDSURFACEDESC2* description, IDirectDrawSurface7** surface) {
    // With no overlays offered, the answer is the same error a request for missing video memory
    // gets.
    if (!OverlaysOffered()) return DDERR_OUTOFVIDEOMEMORY;  // no overlay hardware
    const DWORD wanted = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    DDSCAPS2 caps = description->ddsCaps;
    // An overlay must give width, height and format, and cannot also be primary, flipping,
    // system-memory, texture, 3-D target or depth buffer.
    if ((description->dwFlags & wanted) != wanted ||
        (caps.dwCaps & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_SYSTEMMEMORY | DDSCAPS_TEXTURE |
                        DDSCAPS_3DDEVICE | DDSCAPS_ZBUFFER)) != 0) {
        return DDERR_INVALIDPARAMS;
    }
    if (description->dwWidth == 0 || description->dwHeight == 0 || description->dwWidth > kMaxDirectDrawSurfaceSide ||
        description->dwHeight > kMaxDirectDrawSurfaceSide) {
        return DDERR_INVALIDPARAMS;
    }
    const int width = static_cast<int>(description->dwWidth);
    const int height = static_cast<int>(description->dwHeight);
    if (IsYuvOverlayFormat(description->ddpfPixelFormat)) {
        // A YUV surface of the GL stand-in, which holds its picture for the conversion.
        caps.dwCaps &= ~DDSCAPS_OVERLAY;
        IDirectDrawSurface7* made = nullptr;
        const HRESULT result = gl_backend::CreateYuvSurface(this, width, height, description->ddpfPixelFormat, caps, &made);
        if (result != DD_OK) return result;
        // Registration follows a successful GL creation only, so a failed YUV request leaves no
        // overlay entry.
        RegisterOverlaySurface(static_cast<SurfaceCommon*>(made));
        *surface = made;
        return DD_OK;
    }
    // A format that is neither a YUV nor an RGB overlay layout is refused here, after the size
    // checks.
    if (!IsRgbOverlayFormat(description->ddpfPixelFormat)) return DDERR_INVALIDPIXELFORMAT;
    // Its pixels are plain memory; it counts as video memory as the hardware's would.
    caps.dwCaps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
    auto* created = new (std::nothrow) SurfaceObject(this, width, height, description->ddpfPixelFormat, caps);
    if (created == nullptr) return DDERR_OUTOFMEMORY;
    RegisterOverlaySurface(created);
    *surface = created;
    return DD_OK;
}

// Does no work beyond the initialization check.
HRESULT DirectDrawObject::FlipToGDISurface() { return initialized_ ? DD_OK : DDERR_NOTINITIALIZED; }

HRESULT DirectDrawObject::GetCaps(DDCAPS* driver_caps, DDCAPS* emulation_caps) {
    if (!initialized_) return DDERR_NOTINITIALIZED;
    // Each non-null block is zeroed with only dwSize set, so every capability reads 0 apart from
    // the overlay caps on the driver block; a null block is skipped rather than refused.
    for (DDCAPS* caps : {driver_caps, emulation_caps}) {
        if (caps == nullptr) continue;
        std::memset(caps, 0, sizeof(*caps));
        caps->dwSize = sizeof(*caps);
    }
    if (driver_caps != nullptr && OverlaysOffered()) AddOverlayCaps(driver_caps);
    return DD_OK;
}

HRESULT DirectDrawObject::GetScanLine(DWORD* line) {
    if (line == nullptr) return DDERR_INVALIDPARAMS;
    if (!initialized_) return DDERR_NOTINITIALIZED;
    // ScanLine(true) is a poll, so on the manual clock each call moves time on by 0.1 ms; a loop
    // of GetScanLine calls therefore walks through the frame.
    const int scan = ScanLine(true);
    // During the blank the line reads 0 with DDERR_VERTICALBLANKINPROGRESS, so a caller can tell
    // the blank from the first visible line, which reads 0 with DD_OK.
    if (scan < 0) {
        *line = 0;
        return DDERR_VERTICALBLANKINPROGRESS;
    }
    *line = static_cast<DWORD>(scan);
    return DD_OK;
}

HRESULT DirectDrawObject::GetVerticalBlankStatus(BOOL* in_blank) {
    if (in_blank == nullptr) return DDERR_INVALIDPARAMS;
    if (!initialized_) return DDERR_NOTINITIALIZED;
    *in_blank = InVerticalBlank(true) ? TRUE : FALSE;
    return DD_OK;
}

HRESULT DirectDrawObject::WaitForVerticalBlank(DWORD flags, HANDLE) {
    if (!initialized_) return DDERR_NOTINITIALIZED;
    // Flags are compared whole, so any other value is refused and the event handle is ignored.
    // BLOCKBEGIN always waits for the next frame start, even inside a blank: called 5 ms into a
    // frame, it waits about 11.67 ms plus the test lateness.
    if (flags == DDWAITVB_BLOCKBEGIN) {
        WaitForBlankBegin();
        return DD_OK;
    }
    // Called 0.5 ms into a frame, BLOCKEND waits until 1.4 ms; called at 2 ms, it waits until 1.4
    // ms into the next frame, about 18.07 ms from that frame's start.
    if (flags == DDWAITVB_BLOCKEND) {
        WaitForBlankEnd();
        return DD_OK;
    }
    return DDERR_INVALIDPARAMS;
}

HRESULT DirectDrawObject::GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free) {
    // caps must be non-null though its contents are not read; total and free may each be null.
    if (caps == nullptr) return DDERR_INVALIDPARAMS;
    if (!initialized_) return DDERR_NOTINITIALIZED;
    // This display has no video memory.
    if (total != nullptr) *total = 0;
    if (free != nullptr) *free = 0;
    return DD_OK;
}

HRESULT DirectDrawObject::GetDeviceIdentifier(DDDEVICEIDENTIFIER2* identifier, DWORD) {
    if (identifier == nullptr) return DDERR_INVALIDPARAMS;
    if (!initialized_) return DDERR_NOTINITIALIZED;
    // Zeroing first ends both strings in a terminator and leaves every field not set here reading
    // 0.
    std::memset(identifier, 0, sizeof(*identifier));
    std::strcpy(identifier->szDriver, "vomur-display");
    std::strcpy(identifier->szDescription, "Vomur system-memory display");
    identifier->liDriverVersion.QuadPart = static_cast<LONGLONG>(0x0001000000000000ull);  // 1.0.0.0
    return DD_OK;
}

HWND DirectDrawWindow(IDirectDraw7* object) { return static_cast<DirectDrawObject*>(object)->window(); }
bool DirectDrawExclusive(IDirectDraw7* object) { return static_cast<DirectDrawObject*>(object)->exclusive(); }

}  // namespace display
