// Surface data records: the table of kind 7 (65,536 slots), creation with the choice of
// a software MEMIMG, a DirectDraw off-screen surface or a texture surface in one of the
// 3-D renderer's formats, Z buffers, colour keys, nested locks, colour fill, loss and
// deletion. Relies on the handle rules, MEMIMG images, the screen record, the draw
// settings and the texture formats of the 3-D renderer's door.
#include "engine/graphics/graphs/surface_data.h"

#include <cstring>

#include "engine/core/core.h"
#include "engine/d3d/d3d.h"
#include "engine/graphics/draw/draw_settings.h"
#include "engine/graphics/draw/draw_state_access.h"
#include "engine/graphics/screen/screen_state.h"

namespace {
// Backing array for the table's slot pointers, one entry for each of the kSurfaceDataSlots
// handles.
void* g_slots[kSurfaceDataSlots];
}  // namespace

// The table of kind 7 over g_slots. The three trailing zeros start its counters at zero, and
// ResetSurfaceDataTable later clears end_mark and next_check again.
HandleTable g_surface_data_table = {kHandleKindSurfaceData, kSurfaceDataSlots, g_slots, 0, 0, 0};

namespace {

// Releases whatever holder the record has; used on every failure of the creation and
// when the display takes the holders away. A lock still held ends with its memory: a
// holder made again starts unlocked, so no stale pointer is handed out.
void DropHolder(SurfaceData* data) {
    // Only a DirectDraw surface is unlocked here. A software lock only stored a pointer into the
    // MEMIMG, so dropping the count and pointer is all it needs.
    if (data->lock_count != 0 && !data->software && data->surface != nullptr) data->surface->Unlock(nullptr);
    data->lock_count = 0;
    data->locked_pitch = 0;
    data->locked_pointer = nullptr;
    // The Z surface is detached from the colour surface before its own reference is released. When
    // the colour surface is already gone, only the release happens.
    if (data->attached_surface != nullptr) {
        if (data->surface != nullptr) data->surface->DeleteAttachedSurface(0, data->attached_surface);
        data->attached_surface->Release();
        data->attached_surface = nullptr;
    }
    if (data->surface != nullptr) {
        data->surface->Release();
        data->surface = nullptr;
    }
    if (IsMemImgValid(&data->z_image)) ReleaseMemImg(&data->z_image);
    if (IsMemImgValid(&data->color_image)) ReleaseMemImg(&data->color_image);
    // Both images are zeroed even when they were never valid, so every rebuilt holder starts from
    // the same image fields.
    std::memset(&data->color_image, 0, sizeof(data->color_image));
    std::memset(&data->z_image, 0, sizeof(data->z_image));
}

// The MEMIMG kind of a software holder's colour image.
int SoftwareHolderKind(const GraphCreationBytes& c) {
    // The mode byte 1 always gives the 8-bit channel kind, whatever the depth. Otherwise bit_depth
    // 16 gives RGB565 and any other depth gives XRGB8888, so 24 and 32 both give XRGB8888.
    return c.mode_byte == 1 ? kMemImgChannel8 : c.bit_depth != 16 ? kMemImgXrgb8888 : kMemImgRgb565;
}

// Makes the MEMIMG colour image of a software record. The size check runs first with software 1,
// so nothing is allocated for a piece that could never fit.
int CreateSoftwareHolder(SurfaceData* data) {
    const GraphCreationBytes& c = data->creation;
    const int kind = SoftwareHolderKind(c);
    if (SurfaceHolderCannotBeMade(data->width, data->height, c, 1)) {
        DropHolder(data);
        return -1;
    }
    if (c.mode_byte != 1) {
        // Example: bit_depth 32 with an alpha channel gives 12 + 1 = 13, and bit_depth 16 without
        // alpha gives 10.
        data->format_index = (c.bit_depth != 16 ? 12 : 10) + (c.alpha_channel ? 1 : 0);
        // With palette 1 the key stays at 65535. Otherwise the draw settings' transparent colour,
        // packed as 0xRRGGBB, is split into bytes and converted into the image's own format with
        // alpha 255. For example, 0xFF00FF gives red 255, green 0, blue 255.
        std::uint32_t key = 65535;
        if (c.palette != 1) {
            const std::uint32_t rgb = GetDrawSettings()->transparent_color;
            key = MakeColorValueInFormat(GetMemImgColorFormat(kind, c.alpha_channel, 0), (rgb >> 16) & 0xFF,
                                         (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
        }
        if (CreateMemImg(&data->color_image, data->width, data->height, -1, key, kind, c.palette, c.alpha_channel, 1,
                         nullptr) != 0) {
            WriteLogText("メモリイメージの作成に失敗しました\n");
            DropHolder(data);
            return -1;
        }
    } else if (CreateMemImg(&data->color_image, data->width, data->height, -1, 0, kMemImgChannel8, 0, 0, 1,
                            nullptr) != 0) {
        WriteLogText("メモリイメージの作成に失敗しました\n");
        DropHolder(data);
        return -1;
    }
    // A new image starts black rather than with whatever the memory held.
    FillMemImgRectRaw(&data->color_image, nullptr, 0);
    return 0;
}

// Makes a DirectDraw off-screen surface in the screen's format. It tries the preferred memory
// first and then plain system memory.
int CreateOffscreenHolder(SurfaceData* data, IDirectDraw7* object) {
    if (SurfaceHolderCannotBeMade(data->width, data->height, data->creation, 0)) {
        DropHolder(data);
        return -1;
    }
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwWidth = data->width;
    desc.dwHeight = data->height;
    data->format_index = 9;
    int screen_width = 0;
    // Only the width is needed, so the height pointer is null.
    ReadScreenSize(&screen_width, nullptr);
    DWORD caps = DDSCAPS_OFFSCREENPLAIN;
    // Video memory (as a 3-D target) is asked for only when system memory was not demanded, the
    // piece is no wider than the screen, and software rendering is not chosen. Example: a
    // 1024-wide piece on an 800-wide screen always goes to system memory.
    if (data->creation.system_memory != 1 && data->width <= screen_width) {
        caps |= IsSoftwareRenderChosen() ? DDSCAPS_SYSTEMMEMORY : (DDSCAPS_VIDEOMEMORY | DDSCAPS_3DDEVICE);
    } else {
        caps |= DDSCAPS_SYSTEMMEMORY;
    }
    desc.ddsCaps.dwCaps = caps;
    // The pointer is nulled after each failed attempt, so DropHolder never releases whatever
    // CreateSurface left in it.
    if (FAILED(object->CreateSurface(&desc, &data->surface, nullptr))) {
        data->surface = nullptr;
        desc.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY | DDSCAPS_OFFSCREENPLAIN;
        if (FAILED(object->CreateSurface(&desc, &data->surface, nullptr))) {
            data->surface = nullptr;
            WriteLogText("標準サーフェスの作成に失敗しました\n");
            DropHolder(data);
            return -1;
        }
    }
    DDSCAPS2 got{};
    data->surface->GetCaps(&got);
    // The creation bytes are rewritten with where the surface actually landed. A fallback to
    // system memory therefore reads as system_memory 1 from now on.
    data->creation.system_memory = (got.dwCaps & DDSCAPS_VIDEOMEMORY) ? 0 : 1;
    data->creation.drawable = 1;
    return 0;
}

// The surface description flag that names the texture stage of a texture.
constexpr DWORD kDescribesTextureStage = 0x00100000u;

// A texture surface in the slot's format of the 3-D renderer, cleared to 0.
int CreateTextureHolder(SurfaceData* data, IDirectDraw7* object) {
    const GraphCreationBytes& c = data->creation;
    // The texture slot is chosen from the raw creation bytes, and format_index keeps it for
    // HolderFormat and the colour key.
    data->format_index = GetTextureFormatIndex(reinterpret_cast<const std::uint8_t*>(&c));
    const DDPIXELFORMAT* format = GetTextureFormatPixelFormat(data->format_index);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | kDescribesTextureStage;
    desc.dwWidth = data->width;
    desc.dwHeight = data->height;
    // Drawable textures are also 3-D device targets. Non-drawable ones are managed by the runtime
    // unless unmanaged_texture is set.
    desc.ddsCaps.dwCaps = c.drawable ? (DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE) : DDSCAPS_TEXTURE;
    desc.ddsCaps.dwCaps2 = (!c.drawable && !c.unmanaged_texture) ? DDSCAPS2_TEXTUREMANAGE : 0;
    if (format != nullptr) desc.ddpfPixelFormat = *format;
    // A slot with no pixel format fails the same way as a refused creation. Both log the creation
    // flags and leave the record empty.
    if (format == nullptr || FAILED(object->CreateSurface(&desc, &data->surface, nullptr))) {
        data->surface = nullptr;
        WriteLogText("テクスチャサーフェスの作成に失敗しました\n");
        WriteLogFormat("DrawValid:%d  AlphaChFlag%d  AlphaTestFlag:%d  ColorBitDepth:%d", c.drawable, c.alpha_channel,
                       c.alpha_test, c.bit_depth);
        DropHolder(data);
        return -1;
    }
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 0;
    // The fill's result is not checked, so creation succeeds even if the clear fails.
    data->surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    return 0;
}

// The colour format of a record's pixels: the texture slot's for textures, the colour
// image's for software records, the screen's for DirectDraw surfaces.
const ColorFormat* HolderFormat(const SurfaceData* data) {
    // A texture slot with no colour format falls through to the screen's format.
    if (data->creation.texture && !data->software) {
        const ColorFormat* format = GetTextureFormatColorFormat(data->format_index);
        if (format != nullptr) return format;
    }
    if (data->software && IsMemImgValid(&data->color_image)) return data->color_image.block->format;
    return GetScreenColorFormat();
}

}  // namespace

// A non-texture is always drawable with no alpha test, and an alpha channel or the one-byte mode
// moves it to system memory. A texture never asks for system memory, and loses its alpha test when
// it is drawable or has alpha. Example: a non-texture with alpha_channel 1 gets system_memory 1,
// so the answer is 1 and it becomes a software holder.
int SettleSurfaceCreation(GraphCreationBytes* creation) {
    GraphCreationBytes& c = *creation;
    if (!c.texture) {
        if (c.alpha_channel == 1 || c.mode_byte == 1) c.system_memory = 1;
        c.drawable = 1;
        c.alpha_test = 0;
    } else {
        c.system_memory = 0;
        if (c.drawable == 1 || c.alpha_channel == 1) c.alpha_test = 0;
    }
    return (c.system_memory == 1 || IsSoftwareRendering()) ? 1 : 0;
}

// A texture with software 0 leaves block_bytes at 0, so it always passes.
bool SurfaceHolderCannotBeMade(int width, int height, const GraphCreationBytes& creation, int software) {
    std::uint64_t block_bytes = 0;
    if (software) {
        block_bytes = MemImgLargestBlockBytes(width, height, SoftwareHolderKind(creation), creation.palette,
                                              creation.alpha_channel, 1);
    } else if (!creation.texture) {
        // The display makes no surface with a longer side, in video or system memory.
        if (static_cast<unsigned>(width) > kMaxDirectDrawSurfaceSide ||
            static_cast<unsigned>(height) > kMaxDirectDrawSurfaceSide) {
            WriteLogFormat("%dx%dのグラフィックの辺はサーフェスの辺の上限%luピクセルを超えます", width, height,
                           static_cast<unsigned long>(kMaxDirectDrawSurfaceSide));
            return true;
        }
        // A surface of the screen's format; its rows are padded as the platform pads them.
        block_bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
                      static_cast<std::uint64_t>(GetScreenColorFormat()->bytes_per_pixel);
    }
    if (block_bytes <= kGraphImageMaxBytes) return false;
    WriteLogFormat("%dx%dのグラフィックの画素は一つのブロックの上限%lluバイトを超えます", width, height,
                   static_cast<unsigned long long>(kGraphImageMaxBytes));
    return true;
}

int AddSurfaceData(int reference_count, std::uint16_t width, std::uint16_t height, std::uint32_t transparent_color,
                   const GraphCreationBytes* creation) {
    // The live count is checked before a record is made, so a full table logs and returns -1
    // without touching the table.
    if (g_surface_data_table.live_count >= kSurfaceDataSlots) {
        WriteLogText("サーフェスのデータ数が許容量を越えました。\n");
        return -1;
    }
    void* raw = nullptr;
    int full = 0;
    const int handle = CreateHandleRecord(g_surface_data_table, sizeof(SurfaceData), &raw, &full);
    if (handle == -1) {
        // The full flag separates a full table from a failed allocation; either way the log
        // function's result is returned.
        if (full) return WriteLogText("サーフェスのデータ数が許容量を越えました。\n");
        return WriteLogText("サーフェス用データを保存するメモリ領域の確保に失敗しました\n");
    }
    auto* data = static_cast<SurfaceData*>(raw);
    data->creation = *creation;
    data->width = width;
    data->height = height;
    data->reference_count = reference_count;
    data->transparent_color = transparent_color;
    // The software choice is made once, from the settled bytes; every later call goes by
    // data->software.
    data->software = SettleSurfaceCreation(&data->creation);
    // A failed holder deletes the record again, so no record without pixels is left behind under a
    // handle.
    if (CreateSurfaceDataSurface(handle) == -1) {
        DeleteSurfaceData(handle);
        return -1;
    }
    // The key's result is ignored, so a failed colour key still returns the handle.
    ApplySurfaceDataColorKey(handle);
    return handle;
}

SurfaceData* GetSurfaceData(int handle) { return static_cast<SurfaceData*>(LookupHandleRecord(g_surface_data_table, handle)); }

int AddSurfaceDataRef(int handle) {
    SurfaceData* data = GetSurfaceData(handle);
    if (data == nullptr) return -1;
    // Counting never frees a record: releasing from 1 returns 0, and deletion is left to the
    // caller.
    return ++data->reference_count;
}

int ReleaseSurfaceDataRef(int handle) {
    SurfaceData* data = GetSurfaceData(handle);
    if (data == nullptr) return -1;
    return --data->reference_count;
}

int CreateSurfaceDataSurface(int handle) {
    SurfaceData* data = GetSurfaceData(handle);
    if (data == nullptr) return -1;
    IDirectDraw7* object = GetDirectDrawObject();
    // Software records need no DirectDraw object. The others fail at once without one.
    if (!data->software && object == nullptr) return -1;
    // A holder that already exists is kept, so the call can be repeated after
    // ReleaseSurfaceDataSurface or loss.
    if (data->surface != nullptr || IsMemImgValid(&data->color_image)) return 0;
    int result;
    // Texture is tested before software, so a texture under software rendering gets a MEMIMG, not
    // a texture surface.
    if (data->creation.texture && !data->software) {
        result = CreateTextureHolder(data, object);
    } else if (data->software) {
        result = CreateSoftwareHolder(data);
    } else {
        result = CreateOffscreenHolder(data, object);
    }
    if (result != 0) return -1;
    // The record's Z buffer wish is applied to the new holder. A failure counts only when a Z
    // buffer was wanted; then the whole holder is dropped.
    if (SetSurfaceDataZBuffer(handle, data->z_buffer) != 0 && data->z_buffer) {
        DropHolder(data);
        return -1;
    }
    return 0;
}

int ReleaseSurfaceDataSurface(int handle) {
    SurfaceData* data = GetSurfaceData(handle);
    if (data == nullptr) return -1;
    // The record and its settings, such as z_buffer and the creation bytes, stay, so
    // CreateSurfaceDataSurface can rebuild the holder.
    DropHolder(data);
    return 0;
}

int DeleteSurfaceData(int handle) {
    SurfaceData* data = GetSurfaceData(handle);
    if (data == nullptr) return -1;
    DropHolder(data);
    // The owner's flag pointer is read before the record goes.
    std::int32_t* lost_flag = data->lost_flag;
    FreeHandleRecord(g_surface_data_table, handle);
    // The owner's flag is raised only after the record is freed.
    if (lost_flag != nullptr) *lost_flag = 1;
    return 0;
}

int SetSurfaceDataZBuffer(int handle, int wanted) {
    SurfaceData* data = GetSurfaceData(handle);
    if (data == nullptr) return -1;
    IDirectDraw7* object = GetDirectDrawObject();
    if (!data->software && object == nullptr) return -1;
    // "has" is whether a Z buffer really exists: a depth MEMIMG for software records, an attached
    // surface otherwise.
    const bool has = data->software ? IsMemImgValid(&data->z_image) != 0 : data->attached_surface != nullptr;
    // Nothing changes when the wish already matches both the stored flag and the actual state.
    if (wanted == data->z_buffer && has == (wanted != 0)) return 0;
    // A non-drawable holder refuses even a removal with -1.
    if (!data->creation.drawable) return -1;
    if (wanted == 0) {
        if (IsMemImgValid(&data->z_image)) ReleaseMemImg(&data->z_image);
        if (data->attached_surface != nullptr) {
            if (data->surface != nullptr) data->surface->DeleteAttachedSurface(0, data->attached_surface);
            data->attached_surface->Release();
            data->attached_surface = nullptr;
        }
        data->z_buffer = 0;
        return 0;
    }
    if (data->software) {
        // An existing depth image is kept; only a missing one is made.
        if (!IsMemImgValid(&data->z_image) && CreateMemImgDepth16(&data->z_image, data->width, data->height) != 0) {
            return WriteLogText("Ｚバッファの作成に失敗しました");
        }
    } else if (data->attached_surface == nullptr) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        // The Z surface is asked for in video memory only, with no system-memory retry.
        desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
        desc.dwWidth = data->width;
        desc.dwHeight = data->height;
        // The Z format chosen at Direct3D start-up; a plain 16-bit depth format before.
        if (const DDPIXELFORMAT* z_format = GetZBufferPixelFormat(); z_format != nullptr) {
            desc.ddpfPixelFormat = *z_format;
        } else {
            desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
            desc.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
            desc.ddpfPixelFormat.dwRGBBitCount = 16;
        }
        if (FAILED(object->CreateSurface(&desc, &data->attached_surface, nullptr))) {
            data->attached_surface = nullptr;
            return WriteLogText("Ｚバッファの作成に失敗しました");
        }
        // Without a colour surface, or when attaching fails, the Z surface is released so no loose
        // reference is left.
        if (data->surface == nullptr || FAILED(data->surface->AddAttachedSurface(data->attached_surface))) {
            data->attached_surface->Release();
            data->attached_surface = nullptr;
            return WriteLogText("Ｚバッファの作成に失敗しました");
        }
    }
    // The flag is set only after success, so a failure leaves z_buffer as it was.
    data->z_buffer = 1;
    return 0;
}

int ApplySurfaceDataColorKey(int handle) {
    SurfaceData* data = GetSurfaceData(handle);
    if (data == nullptr) return -1;
    // Records without a DirectDraw surface, including every software record, get no key and
    // succeed.
    if (data->surface == nullptr) return 0;
    const std::uint32_t rgb = data->transparent_color;
    if (data->creation.texture) {
        // A texture's key carries full alpha and the unused bits, as its texels do.
        const ColorFormat* format = GetTextureFormatColorFormat(data->format_index);
        if (format == nullptr) return WriteLogText("テクスチャサーフェスのカラーキーの設定に失敗しました\n");
        // Example: in a format with alpha mask 0xFF000000, the colour 0xFF0000 becomes 0xFFFF0000
        // plus the format's unused bits.
        const std::uint32_t key = MakeColorValueInFormat(format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF,
                                                         255) |
                                  format->alpha_mask | format->unused_mask;
        // Low and high values are equal, so exactly one colour is keyed.
        DDCOLORKEY texture_key{key, key};
        if (FAILED(data->surface->SetColorKey(DDCKEY_SRCBLT, &texture_key))) {
            return WriteLogText("テクスチャサーフェスのカラーキーの設定に失敗しました\n");
        }
        return 0;
    }
    std::uint32_t key = 0;
    // On an 8-bit screen the key stays 0. Otherwise it is built from the record's own
    // transparent_color, not the draw settings'.
    if (GetScreenBitDepth() != 8) {
        key = MakeColorValue(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                             static_cast<int>(rgb & 0xFF));
    }
    DDCOLORKEY color_key{key, key};
    if (FAILED(data->surface->SetColorKey(DDCKEY_SRCBLT, &color_key))) {
        return WriteLogText("標準サーフェスのカラーキーの設定に失敗しました\n");
    }
    return 0;
}

int RestoreSurfaceDataIfLost(int handle) {
    SurfaceData* data = GetSurfaceData(handle);
    if (data == nullptr) return -1;
    if (data->surface == nullptr) return 0;
    // Software records and surfaces that are not lost return 0.
    if (data->surface->IsLost() == DD_OK) return 0;
    // The result of Restore is not checked. A lost surface always raises the owner's flag and
    // returns -1, even when restored.
    data->surface->Restore();
    if (data->lost_flag != nullptr) *data->lost_flag = 1;
    return -1;
}

int LockSurfaceData(int handle, std::int32_t* pitch, void** pixels, int write_only, const RECT* rect,
                    const ColorFormat** format) {
    SurfaceData* data = GetSurfaceData(handle);
    if (data == nullptr) return -1;
    // The format is reported before any check, even for a nested or failed lock.
    if (format != nullptr) *format = HolderFormat(data);
    // A nested lock ignores its own rect and write_only, and hands back the first lock's pitch and
    // pointer.
    if (data->lock_count != 0) {
        if (pitch != nullptr && pixels != nullptr) {
            *pitch = data->locked_pitch;
            *pixels = data->locked_pointer;
        }
        data->lock_count += 1;
        return -2;
    }
    if (data->software) {
        if (!IsMemImgValid(&data->color_image)) return -1;
        const MEMIMG& image = data->color_image;
        std::uint8_t* at = image.pixels;
        if (rect != nullptr) {
            // Only the top-left corner is checked. Example: left 10, top 5, pitch 2048 and 4 bytes
            // per pixel start the pointer 5*2048 + 10*4 = 10280 bytes in.
            if (rect->left < 0 || rect->top < 0 || rect->left > image.width || rect->top > image.height) return -1;
            at += static_cast<std::ptrdiff_t>(rect->top) * image.block->pitch +
                  static_cast<std::ptrdiff_t>(rect->left) * MemImgBytesPerPixel(&image);
        }
        data->locked_pitch = image.block->pitch;
        data->locked_pointer = at;
    } else {
        if (data->surface == nullptr) return -1;
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        // The rect is copied, since Lock takes a non-const RECT.
        RECT area = rect != nullptr ? *rect : RECT{};
        // Only exactly 1 asks for a write-only lock.
        const DWORD flags = write_only == 1 ? (DDLOCK_WAIT | DDLOCK_WRITEONLY) : DDLOCK_WAIT;
        if (FAILED(data->surface->Lock(rect != nullptr ? &area : nullptr, &desc, flags, nullptr))) {
            // A failed lock leaves lock_count at 0, so no unlock is owed.
            return WriteLogText("グラフィックのロックに失敗しました");
        }
        data->locked_pitch = desc.lPitch;
        data->locked_pointer = static_cast<std::uint8_t*>(desc.lpSurface);
    }
    // Pitch and pointer are written only when both outputs are given.
    if (pitch != nullptr && pixels != nullptr) {
        *pitch = data->locked_pitch;
        *pixels = data->locked_pointer;
    }
    data->lock_count = 1;
    return 0;
}

int UnlockSurfaceData(int handle, const RECT* rect) {
    SurfaceData* data = GetSurfaceData(handle);
    // An unlock without a lock is refused, so the count never goes below 0.
    if (data == nullptr || data->lock_count == 0) return -1;
    data->lock_count -= 1;
    // Only the last unlock releases a DirectDraw surface, with that call's rect. Software records
    // only count down.
    if (data->lock_count == 0 && !data->software && data->surface != nullptr) {
        RECT area = rect != nullptr ? *rect : RECT{};
        data->surface->Unlock(rect != nullptr ? &area : nullptr);
    }
    return 0;
}

int FillSurfaceDataColor(int handle, int red, int green, int blue, int alpha) {
    SurfaceData* data = GetSurfaceData(handle);
    if (data == nullptr) return -1;
    if (data->software) {
        // A software record has no DirectDraw surface: its colour image is filled.
        if (!IsMemImgValid(&data->color_image)) return -1;
        // Channels are masked to a byte before packing, so red 300 becomes 44. Alpha is cut to 8
        // bits by the cast.
        const std::uint32_t value =
            MakeColorValueInFormat(data->color_image.block->format, static_cast<std::uint32_t>(red) & 0xFF,
                                   static_cast<std::uint32_t>(green) & 0xFF, static_cast<std::uint32_t>(blue) & 0xFF,
                                   static_cast<std::uint8_t>(alpha));
        FillMemImgRectRaw(&data->color_image, nullptr, value);
        return 0;
    }
    // The fill uses HolderFormat, so a texture is filled in its slot's format and an off-screen
    // surface in the screen's.
    if (GetDirectDrawObject() == nullptr || data->surface == nullptr) return -1;
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = MakeColorValueInFormat(HolderFormat(data), static_cast<std::uint32_t>(red) & 0xFF,
                                            static_cast<std::uint32_t>(green) & 0xFF,
                                            static_cast<std::uint32_t>(blue) & 0xFF, static_cast<std::uint8_t>(alpha));
    // The fill's result is not checked; a failed Blt still returns 0.
    data->surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    return 0;
}

void ResetSurfaceDataTable() {
    // The table is reset only when no record lives; otherwise the call does nothing.
    if (g_surface_data_table.live_count != 0) return;
    // Only the two counters are cleared, and the slot array is left as it is.
    g_surface_data_table.end_mark = 0;
    g_surface_data_table.next_check = 0;
}
