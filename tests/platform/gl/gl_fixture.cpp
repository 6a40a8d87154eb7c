// The shared fixture of the 3-D stand-in's tests; the program's set-up for GL
// (tests/support/gl_test_program.h).
#include "tests/platform/gl/gl_fixture.h"

#include <cstdlib>
#include <cstring>

#include "tests/support/gl_test_program.h"
#include "tests/support/no_gl_context.h"

namespace {

// Rows follow FormatIndex; columns are the red, green, blue and alpha masks, and a zero alpha mask
// means the format has no alpha channel.
constexpr DWORD kMasks[6][4] = {
    {0xF800, 0x07E0, 0x001F, 0},          {0x7C00, 0x03E0, 0x001F, 0},
    {0x7C00, 0x03E0, 0x001F, 0x8000},     {0x0F00, 0x00F0, 0x000F, 0xF000},
    {0xFF0000, 0xFF00, 0xFF, 0},          {0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
};

// Counts the zero bits below the lowest set bit, e.g. 0x07E0 gives 5; a zero mask gives 0 instead
// of looping forever.
int Shift(std::uint32_t mask) {
    int s = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Bits from the lowest to the highest set bit, which for the contiguous masks of kMasks is the
// field's width, e.g. 0x07E0 shifts to 0x3F and gives 6; zero gives 0.
int Width(std::uint32_t mask) {
    int w = 0;
    for (mask >>= Shift(mask); mask != 0; mask >>= 1) ++w;
    return w;
}

}  // namespace

// `index` must be one of FormatIndex; indices from kX8R8G8B8 on are the 32-bit formats, the rest
// 16-bit.
DDPIXELFORMAT FormatOf(int index) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_RGB | (kMasks[index][3] != 0 ? DDPF_ALPHAPIXELS : 0u);
    f.dwRGBBitCount = index >= kX8R8G8B8 ? 32 : 16;
    f.dwRBitMask = kMasks[index][0];
    f.dwGBitMask = kMasks[index][1];
    f.dwBBitMask = kMasks[index][2];
    f.dwRGBAlphaBitMask = kMasks[index][3];
    return f;
}

// `order` maps each mask column to its byte in 0xAARRGGBB. A channel the format lacks reads as
// 255, so formats without alpha come out opaque. The field is repeated until it fills at least 8
// bits and the extra low bits are dropped: 5-bit 0x10 builds 0x210 over 10 bits and shifts right
// by 2 to 0x84, 5-bit 0x1F gives 0xFF, and a 1-bit alpha gives 0x00 or 0xFF.
std::uint32_t RawToArgb(int index, std::uint32_t raw) {
    std::uint32_t argb = 0;
    const int order[4] = {16, 8, 0, 24};
    for (int c = 0; c < 4; ++c) {
        const std::uint32_t mask = kMasks[index][c];
        std::uint32_t value = 255;
        if (mask != 0) {
            const int width = Width(mask);
            const std::uint32_t v = (raw & mask) >> Shift(mask);
            value = 0;
            int bits = 0;
            for (; bits < 8; bits += width) value = (value << width) | v;
            value >>= bits - 8;
        }
        argb |= (value & 0xFF) << order[c];
    }
    return argb;
}

// Each byte is scaled to the field's maximum, rounded to nearest: 0x80 into 5 bits is (128 * 31 +
// 127) / 255 = 16. Channels with a zero mask are dropped, so alpha is lost in formats without it,
// and a round trip need not return the same byte (16 widens back to 0x84).
std::uint32_t ArgbToRaw(int index, std::uint32_t argb) {
    const int order[4] = {16, 8, 0, 24};
    std::uint32_t raw = 0;
    for (int c = 0; c < 4; ++c) {
        const std::uint32_t mask = kMasks[index][c];
        if (mask == 0) continue;
        const std::uint32_t max = mask >> Shift(mask);
        const std::uint32_t v = (argb >> order[c]) & 0xFF;
        raw |= ((v * max + 127) / 255) << Shift(mask);
    }
    return raw;
}

::testing::AssertionResult ArgbNear(std::uint32_t expected, std::uint32_t actual, int tolerance, bool with_alpha) {
    // Checks blue, green, red, then alpha; the first channel off by more than `tolerance` fails,
    // and the message gives both whole values in hex, not the channel.
    for (int shift : {0, 8, 16, 24}) {
        if (shift == 24 && !with_alpha) continue;
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        if (std::abs(e - a) > tolerance) {
            return ::testing::AssertionFailure() << std::hex << "expected 0x" << expected << ", got 0x" << actual;
        }
    }
    return ::testing::AssertionSuccess();
}

// Pre-transformed vertices (rhw 1); the two triangles share the bottom-left to top-right diagonal
// and wind opposite ways, which is why the flip test turns culling off.
std::vector<TexturedVertex> QuadVertices(float x0, float y0, float x1, float y1, std::uint32_t diffuse, float z) {
    const TexturedVertex tl{x0, y0, z, 1.0f, diffuse, 0.0f, 0.0f};
    const TexturedVertex tr{x1, y0, z, 1.0f, diffuse, 1.0f, 0.0f};
    const TexturedVertex bl{x0, y1, z, 1.0f, diffuse, 0.0f, 1.0f};
    const TexturedVertex br{x1, y1, z, 1.0f, diffuse, 1.0f, 1.0f};
    return {tl, tr, bl, br, bl, tr};
}

// No window and the normal cooperative level. On a missing 3-D object d3d_ is reset so TearDown
// skips it; NoGlContext's skip or fatal failure keeps GoogleTest from running the test body.
void GlFixture::SetUp() {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(CoCreateInstance(CLSID_DirectDraw7, nullptr, CLSCTX_ALL, IID_IDirectDraw7,
                               reinterpret_cast<void**>(&dd_)),
              S_OK);
    ASSERT_EQ(dd_->Initialize(nullptr), DD_OK);
    ASSERT_EQ(dd_->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    if (FAILED(dd_->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d_)))) {
        d3d_ = nullptr;
        return NoGlContext(std::string("no OpenGL 3.3 core context can be made here (SDL video driver ") +
                           (std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "default") +
                           "); the 3-D stand-in is not tested");
    }
}

// Newest first, so an object created from an earlier one (a device on its target) is released
// before it; everything goes before COM is ended.
void GlFixture::TearDown() {
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) (*it)->Release();
    owned_.clear();
    if (d3d_ != nullptr) d3d_->Release();
    if (dd_ != nullptr) dd_->Release();
    CoUninitialize();
}

// On failure a non-fatal failure is recorded and null returned, and only created surfaces join
// owned_, so callers check the result.
IDirectDrawSurface7* GlFixture::Surface(int width, int height, int format_index, DWORD caps) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddsCaps.dwCaps = caps;
    desc.ddpfPixelFormat = FormatOf(format_index);
    IDirectDrawSurface7* surface = nullptr;
    EXPECT_EQ(dd_->CreateSurface(&desc, &surface, nullptr), DD_OK);
    if (surface != nullptr) owned_.push_back(surface);
    return surface;
}

// An off-screen surface in system memory, as a copy destination the CPU reads directly.
IDirectDrawSurface7* GlFixture::SystemSurface(int width, int height, int format_index) {
    return Surface(width, height, format_index, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
}

// A 16-bit depth surface in video memory; it has no RGB masks, so copies of colour into it can be
// refused.
IDirectDrawSurface7* GlFixture::DepthSurface(int width, int height) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
    desc.ddpfPixelFormat.dwZBufferBitDepth = 16;
    desc.ddpfPixelFormat.dwZBitMask = 0xFFFF;
    IDirectDrawSurface7* surface = nullptr;
    EXPECT_EQ(dd_->CreateSurface(&desc, &surface, nullptr), DD_OK);
    if (surface != nullptr) owned_.push_back(surface);
    return surface;
}

// Needs d3d_, which only a successful SetUp leaves set.
IDirect3DDevice7* GlFixture::Device(IDirectDrawSurface7* target) {
    IDirect3DDevice7* device = nullptr;
    EXPECT_EQ(d3d_->CreateDevice(IID_IDirect3DTnLHalDevice, target, &device), D3D_OK);
    if (device != nullptr) owned_.push_back(device);
    return device;
}

// Each pixel's `bytes` bytes are copied into the low end of a zeroed 32-bit value, so 16-bit
// formats come back with the upper half zero. Rows advance by lPitch, which may exceed the row's
// bytes, and the lock's pointer already starts at the rectangle's top-left. A failed lock gives an
// empty vector.
std::vector<std::uint32_t> GlFixture::Read(IDirectDrawSurface7* surface, RECT rect) {
    std::vector<std::uint32_t> pixels;
    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof locked;
    EXPECT_EQ(surface->Lock(&rect, &locked, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    if (locked.lpSurface == nullptr) return pixels;
    const int bytes = static_cast<int>(locked.ddpfPixelFormat.dwRGBBitCount / 8);
    for (LONG y = 0; y < rect.bottom - rect.top; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(locked.lpSurface) + y * locked.lPitch;
        for (LONG x = 0; x < rect.right - rect.left; ++x) {
            std::uint32_t value = 0;
            std::memcpy(&value, row + x * bytes, static_cast<std::size_t>(bytes));
            pixels.push_back(value);
        }
    }
    surface->Unlock(&rect);
    return pixels;
}

// The rectangle is the whole surface, from its own description.
std::vector<std::uint32_t> GlFixture::ReadAll(IDirectDrawSurface7* surface) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    surface->GetSurfaceDesc(&desc);
    return Read(surface, RECT{0, 0, static_cast<LONG>(desc.dwWidth), static_cast<LONG>(desc.dwHeight)});
}

// `pixels` holds the rectangle's raw values row by row and must have at least width x height of
// them; a failed lock returns before anything is written.
void GlFixture::Write(IDirectDrawSurface7* surface, RECT rect, const std::vector<std::uint32_t>& pixels) {
    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof locked;
    ASSERT_EQ(surface->Lock(&rect, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
    const int bytes = static_cast<int>(locked.ddpfPixelFormat.dwRGBBitCount / 8);
    std::size_t i = 0;
    for (LONG y = 0; y < rect.bottom - rect.top; ++y) {
        auto* row = static_cast<std::uint8_t*>(locked.lpSurface) + y * locked.lPitch;
        for (LONG x = 0; x < rect.right - rect.left; ++x) {
            std::memcpy(row + x * bytes, &pixels[i++], static_cast<std::size_t>(bytes));
        }
    }
    ASSERT_EQ(surface->Unlock(&rect), DD_OK);
}

// `raw` is already in the surface's format (e.g. from ArgbToRaw), filled over the whole surface.
void GlFixture::Fill(IDirectDrawSurface7* surface, std::uint32_t raw) {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = raw;
    ASSERT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
}

// One 32-bit pixel of `rgb` stretched over a rectangle of the device context.
BOOL FillThrough(HDC dc, RECT rect, std::uint32_t rgb) {
    // A 32-bit BI_RGB pixel is stored blue, green, red, unused, so on little-endian memory `rgb`
    // 0x0000FF is blue. StretchDIBits returns the scan lines copied, and zero means GDI drew
    // nothing.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return StretchDIBits(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, 1, 1, &rgb,
                         &info, DIB_RGB_COLORS, SRCCOPY) != 0;
}
