// The font manager: the table of at most 40 font handles, each a GDI font with its
// measured cell and a glyph cache (a texture graph while the 3-D renderer offers its
// 16-bit alpha formats, else a memory bitmap), the default font and its settings, and
// re-creating every font under its own handle. Relies on the platform's GDI fonts, the
// graphics core's screen answers, the 3-D renderer's texture formats and the glyph cache.
#include <cmath>
#include <cstring>

#include "engine/core/core.h"
#include "engine/d3d/d3d.h"
#include "engine/font/font_internal.h"
#include "engine/graphics/graphics.h"
#include "platform/kernel.h"

// The one manager block: the handle table, the check counter, the cache switches and the default
// font's settings. InitializeFontSettings fills it, and every function below reads or changes it.
FontManagerBlock g_font_manager;

namespace {

// The engine's default face name (CP932).
const char kDefaultFace[] = "ＭＳ ゴシック";

// GDI charsets by charset mode: 0 default, 1 Shift-JIS, 2 Hangul. CharsetOfMode keeps the index in
// range.
constexpr DWORD kCharsetOfMode[3] = {DEFAULT_CHARSET, SHIFTJIS_CHARSET, HANGUL_CHARSET};

// A mode outside 0..2 falls back to DEFAULT_CHARSET instead of reading past the table.
DWORD CharsetOfMode(int mode) { return mode >= 0 && mode <= 2 ? kCharsetOfMode[mode] : DEFAULT_CHARSET; }

// Copies at most `capacity - 1` bytes and terminates; a cut never leaves half a
// two-byte character behind.
void CopyFaceName(char* destination, const char* source, int capacity) {
    // A null source still writes an empty string, so the capacity must be at least 1.
    int n = 0;
    if (source != nullptr) {
        while (source[n] != '\0') {
            // A lead byte counts as two bytes only if a second byte follows. A lead byte just
            // before the terminator is copied as one byte.
            const int step = IsMultiByteLeadByte(reinterpret_cast<const unsigned char*>(source + n), kCharSetShiftJis) &&
                                     source[n + 1] != '\0'
                                 ? 2
                                 : 1;
            // Example: capacity 4 and "ab" followed by a two-byte character. At n = 2 the step is
            // 2, and 4 > 3 stops the copy, leaving "ab" rather than half a character.
            if (n + step > capacity - 1) break;
            n += step;
        }
        std::memcpy(destination, source, static_cast<std::size_t>(n));
    }
    destination[n] = '\0';
}

// The handle value combines the font kind, the check and the slot. DeleteFontHandle later reads
// the slot back with kHandleSlotMask.
int FontHandleOf(std::uint32_t check, int slot) { return MakeHandleValue(kHandleKindFont, check, slot); }

HFONT MakeGdiFont(int size, int thickness, int italic, DWORD charset, const char* face) {
    // Height is the size and width 0. Weight is thickness times 100, so the default thickness 6
    // gives 600. No underline or strike-out, non-anti-aliased quality, fixed pitch.
    return CreateFontA(size, 0, 0, 0, thickness * 100, static_cast<DWORD>(italic), 0, 0, charset, 0, 0,
                       NONANTIALIASED_QUALITY, FIXED_PITCH, face);
}

// Deletes a font whose creation failed after its record was stored.
// Whether a texture format has the given depth and channel widths.
bool FormatIs(const ColorFormat* format, int alpha, int red, int green, int blue) {
    // A format matches only at 16 bits per texel with exactly these alpha, red, green and blue
    // widths. A null format never matches.
    return format != nullptr && format->bit_depth == 16 && format->alpha_width == alpha &&
           format->red_width == red && format->green_width == green && format->blue_width == blue;
}

// Texture caches draw white glyphs with their coverage in A4R4G4B4 (anti-aliased) or
// A1R5G5B5 texels; without both formats every font keeps a memory cache.
bool TextureCacheAvailable() {
    // Every condition must hold: texture caches not switched off in the manager, texture graphs on
    // in the draw settings, Direct3D up, no software rendering, and both 16-bit formats present.
    return g_font_manager.no_texture_cache == 0 && GetDrawSettings()->new_graph.texture_graphs != 0 &&
           IsDirect3DUp() != 0 && IsSoftwareRendering() == 0 &&
           FormatIs(GetTextureFormatColorFormat(kTextureSlotAlphaChannel16), 4, 4, 4, 4) &&
           FormatIs(GetTextureFormatColorFormat(kTextureSlotAlphaTest16), 1, 5, 5, 5);
}

// The texture cache's size and slot count: automatic (512 x 512, grown until ten cells
// fit) or from the manager's slot count.
void SizeTextureCache(FontHandleRecord* record, int cell) {
    // The automatic case starts at 512 x 512 and doubles the narrower side, width first on a tie,
    // until ten cells fit. Example: cell 200 gives 2 x 2 = 4 slots, then 1024 x 512 gives 5 x 2 =
    // 10.
    int width = 512;
    int height = 512;
    int slots = 0;
    if (g_font_manager.glyph_slot_count == 0) {
        slots = (512 / cell) * (512 / cell);
        while (slots < 10) {
            if (width > height) {
                height *= 2;
            } else {
                width *= 2;
            }
            slots = (width / cell) * (height / cell);
        }
    } else {
        // A requested slot count gives a square whose side is (floor of its square root + 1)
        // cells, rounded up to a power of two. Example: 50 slots with cell 16 gives side 128, a
        // 128 x 128 texture holding 64 slots.
        const int side = cell * (static_cast<int>(std::sqrt(static_cast<double>(g_font_manager.glyph_slot_count))) + 1);
        width = 8;
        while (width < side) width *= 2;
        height = width;
        slots = (width / cell) * (width / cell);
    }
    // The cap applies after sizing, so the texture can hold more cells than slots are used.
    if (slots > kMaxGlyphSlots) slots = kMaxGlyphSlots;
    record->cache_width = width;
    record->cache_height = height;
    record->slot_count = slots;
    // Cells are numbered down each column first; cells_per_column turns a cell index into a column
    // and row.
    record->cells_per_column = height / cell;
}

// Setting check to 0 and building the handle with check 0 makes GetFontRecord accept it, so
// DeleteFontHandle frees whatever the half-made record already holds and clears the slot.
int FailCreation(FontHandleRecord* record, int slot) {
    record->check = 0;
    DeleteFontHandle(FontHandleOf(0, slot));
    return -1;
}

}  // namespace

// False only for DirectDraw output that has no DirectDraw object yet; every other output mode
// counts as ready.
bool IsFontGraphicsReady() { return !(IsDirectDrawOutput() && GetDirectDrawObject() == nullptr); }

bool IsGraphicsOff() { return GetDrawSettings()->graphics_off != 0; }

FontHandleRecord* GetFontRecord(int font) {
    // A negative slot means the value is not a font handle, or is out of range.
    const int slot = ValidateHandleSlot(font, kHandleKindFont, kMaxFontHandles);
    if (slot < 0) return nullptr;
    FontHandleRecord* record = g_font_manager.fonts[slot];
    // The stored check must match the handle's. An old handle to a slot that has been deleted and
    // reused with another check finds nothing.
    if (record == nullptr || !HandleCheckMatches(record->check, font)) return nullptr;
    return record;
}

int IsFontHandleValid(int font) { return GetFontRecord(font) != nullptr ? 1 : 0; }

int CreateFontToHandle(const char* face_name, int size, int thickness, int type, int charset_mode, int edge_size,
                       int italic, int slot, int check) {
    // The -1 arguments mean defaults. Edge size 2 or more turns the edge type on. The test is made
    // before -1 becomes 1, so a default edge never sets it.
    if (!IsFontGraphicsReady()) return -1;
    if (type == -1) type = 0;
    if (edge_size > 1) type |= kFontTypeEdge;
    if (size == -1) size = 16;
    if (thickness == -1) thickness = 6;
    if (edge_size == -1) edge_size = 1;
    // Under OEM code page 949 the default charset mode is Korean, otherwise Shift-JIS.
    if (charset_mode == -1) charset_mode = GetOEMCP() == 949 ? kCharSetCp949 : kCharSetShiftJis;
    // Settings the glyph cache cannot hold are refused rather than sized wrongly.
    if (type < 0 || type > 3 || size <= 0 || size > 1024 || edge_size < 0 || edge_size > 64 || thickness < 0 ||
        thickness > 10 || charset_mode < 0 || charset_mode > 2 || check < -1 || check >= kHandleCheckCountLimit) {
        return -1;
    }

    // Slot -1 takes the first free slot. An explicit slot, used when fonts are remade, must be in
    // range and empty.
    if (slot == -1) {
        for (slot = 0; slot < kMaxFontHandles && g_font_manager.fonts[slot] != nullptr; ++slot) {
        }
        if (slot == kMaxFontHandles) return WriteLogFormat("作成できるフォントハンドル数 %d の限界を超えました", kMaxFontHandles);
    } else if (slot < 0 || slot >= kMaxFontHandles || g_font_manager.fonts[slot] != nullptr) {
        return -1;
    }

    auto* record = static_cast<FontHandleRecord*>(TrackedCalloc(sizeof(FontHandleRecord), __FILE__, __LINE__));
    if (record == nullptr) return WriteLogText("フォント管理用メモリ領域の確保に失敗しました\n");
    // The record goes into the table before any creation step, so FailCreation can reach it
    // through its slot.
    g_font_manager.fonts[slot] = record;
    // -1 marks a surface, graph or twin as absent, and DeleteFontHandle skips absent ones.
    record->screen_surface = -1;
    record->cache_graph = -1;
    record->edge_graph = -1;
    record->memory_twin = -1;

    // An 8-bit screen drops the anti-alias bit before the type is stored.
    if (GetScreenBitDepth() == 8) type &= ~kFontTypeAntialias;
    record->edge_size = edge_size;
    record->type = type;
    record->size = size;
    record->thickness = thickness;
    record->italic = italic;
    record->spacing = 0;
    // An explicit check keeps the handle value a caller already holds. Otherwise the counter is
    // used and wraps to 0 at kHandleCheckCountLimit.
    if (check != -1) {
        record->check = static_cast<std::uint32_t>(check);
    } else {
        record->check = static_cast<std::uint32_t>(g_font_manager.check_counter);
        if (++g_font_manager.check_counter >= kHandleCheckCountLimit) g_font_manager.check_counter = 0;
    }

    record->texture_cache = TextureCacheAvailable() ? 1 : 0;

    HFONT gdi_font = nullptr;
    // A named face is tried with the requested charset, then DEFAULT_CHARSET, then
    // SHIFTJIS_CHARSET. The first font GDI makes is used.
    if (face_name != nullptr && face_name[0] != '\0') {
        CopyFaceName(record->face_name, face_name, kFontFaceNameBytes);
        const DWORD sets[3] = {CharsetOfMode(charset_mode), DEFAULT_CHARSET, SHIFTJIS_CHARSET};
        for (DWORD set : sets) {
            gdi_font = MakeGdiFont(size, thickness, italic, set, record->face_name);
            if (gdi_font != nullptr) break;
        }
        if (gdi_font == nullptr) {
            WriteLogText("指定のフォントの作成に失敗しました\n");
            return FailCreation(record, slot);
        }
    } else {
        // Without a name, the engine face is tried with the requested charset and italic, then
        // without italic under DEFAULT_CHARSET, then with no face at all.
        gdi_font = MakeGdiFont(size, thickness, italic, CharsetOfMode(charset_mode), kDefaultFace);
        if (gdi_font == nullptr) gdi_font = MakeGdiFont(size, thickness, 0, DEFAULT_CHARSET, kDefaultFace);
        if (gdi_font == nullptr) gdi_font = MakeGdiFont(size, thickness, 0, DEFAULT_CHARSET, nullptr);
        if (gdi_font == nullptr) {
            WriteLogText("フォントの作成に失敗しました\n");
            return FailCreation(record, slot);
        }
    }

    // The font is measured in a memory DC. The previous font is selected back before the DC is
    // deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) {
        WriteLogText("ＤＣの取得に失敗しました\n");
        DeleteObject(gdi_font);
        return FailCreation(record, slot);
    }
    HFONT previous = SelectObject(dc, gdi_font);
    TEXTMETRICA metrics{};
    const BOOL measured = GetTextMetricsA(dc, &metrics);
    if (previous != nullptr) SelectObject(dc, previous);
    DeleteDC(dc);
    // A failed measurement, a height of zero or less, or a negative width also fails creation, and
    // the GDI font is released first.
    if (!measured || metrics.tmHeight <= 0 || metrics.tmMaxCharWidth < 0) {
        WriteLogText("ＤＣの取得に失敗しました\n");
        DeleteObject(gdi_font);
        return FailCreation(record, slot);
    }
    // The cell is the widest character plus 2 and both edges, rounded up to a multiple of 8.
    // Example: width 16 with edge 2 gives 16 + 2 + 4 = 22, rounded to 24; height 16 + 4 = 20 is
    // even and below 24, so the cell stays 24.
    const int edge_pixels = (type & kFontTypeEdge) ? edge_size * 2 : 0;
    int cell = metrics.tmMaxCharWidth + 2 + edge_pixels;
    cell = (cell + 7) / 8 * 8;
    int text_height = metrics.tmHeight + edge_pixels;
    // An odd text height is made even. A cell shorter than the text height grows to it.
    if (text_height & 1) ++text_height;
    if (text_height > cell) cell = text_height;
    record->cell_size = cell;
    record->text_height = text_height;
    record->gdi_font = gdi_font;

    const int handle = FontHandleOf(record->check, slot);
    // The graph is flagged as lost so the refresh below makes it. If that fails, the font falls
    // through to a memory cache rather than failing.
    if (record->texture_cache) {
        SizeTextureCache(record, cell);
        record->graph_lost = 1;
        if (RefreshFontCacheScreen(handle) < 0) {
            WriteLogText("テクスチャ文字キャッシュの作成に失敗しました\n");
            record->texture_cache = 0;
            // The memory cache that follows has no graph to make again.
            record->graph_lost = 0;
        } else {
            // Glyphs are prepared in the staging image and copied into the cache graph.
            const bool edged = (type & kFontTypeEdge) != 0;
            // An edged font's staging image is two cells wide and 2 x edge rows taller, at 2 bytes
            // per pixel. Example: cell 24, edge 2 gives 48 x 28 x 2 = 2688 bytes.
            record->staging_width = edged ? cell * 2 : cell;
            record->staging_height = edged ? cell + 2 * edge_size : cell;
            record->staging_pixels = static_cast<std::uint8_t*>(TrackedCalloc(
                static_cast<std::uint32_t>(record->staging_width) * 2u * static_cast<std::uint32_t>(record->staging_height),
                __FILE__, __LINE__));
            // Once the cache graph exists, a staging allocation failure fails the whole creation;
            // there is no memory-cache fallback here.
            if (record->staging_pixels == nullptr) {
                WriteLogText("文字キャッシュ処理用メモリの確保に失敗しました\n");
                return FailCreation(record, slot);
            }
            // Both paths clear the cache, then set charset_mode and deleted_flag last, just before
            // the handle is returned.
            ClearFontCache(handle);
            record->charset_mode = charset_mode;
            record->deleted_flag = nullptr;
            return handle;
        }
    }

    // The memory cache: one column of square cells.
    record->cache_bits_per_pixel = type == 0 ? 1 : 8;
    // The automatic count aims at 327680 cell pixels with at least 20 slots. Example: cell 24
    // gives 568; cell 128 gives 20 by the floor.
    int slots = g_font_manager.glyph_slot_count;
    if (slots == 0) {
        slots = 327680 / (cell * cell);
        if (slots < 20) slots = 20;
    }
    if (slots > kMaxGlyphSlots) slots = kMaxGlyphSlots;
    record->slot_count = slots;
    record->cache_height = slots * cell;
    record->cache_width = cell;
    record->cells_per_column = slots;
    // Row bytes round up to whole bytes. Example: a 24-pixel cell at 1 bit per pixel gives 3
    // bytes.
    record->cache_pitch = (cell * record->cache_bits_per_pixel + 7) / 8;
    const std::uint64_t cache_bytes =
        static_cast<std::uint64_t>(record->cache_pitch) * static_cast<std::uint64_t>(record->cache_height);
    // A size past 0x7FFFFFFF counts as an allocation failure instead of being narrowed to 32 bits.
    record->cache_bitmap = cache_bytes <= 0x7FFFFFFFu ? static_cast<std::uint8_t*>(TrackedAlloc(
                                                            static_cast<std::uint32_t>(cache_bytes), __FILE__, __LINE__))
                                                      : nullptr;
    if (record->cache_bitmap == nullptr) {
        WriteLogText("フォントのキャッシュ用メモリの確保に失敗しました in CreateFontToHandle");
        return FailCreation(record, slot);
    }
    // The surface is flagged as lost so RefreshFontCacheScreen makes it for this handle.
    record->screen_surface_lost = 1;
    if (RefreshFontCacheScreen(handle) < 0) {
        WriteLogText("フォント用描画スクリーンの作成に失敗しました\n");
        return FailCreation(record, slot);
    }

    ClearFontCache(handle);
    record->charset_mode = charset_mode;
    record->deleted_flag = nullptr;
    return handle;
}

// Releases only what the record holds: the GDI font, the cache bitmap, the screen surface, the
// graphs and the staging pixels.
int DeleteFontHandle(int font) {
    FontHandleRecord* record = GetFontRecord(font);
    if (record == nullptr) return -1;
    if (record->gdi_font != nullptr) DeleteObject(record->gdi_font);
    if (record->cache_bitmap != nullptr) TrackedFree(record->cache_bitmap);
    if (record->screen_surface >= 0) DeleteSurface2D(record->screen_surface);
    record->screen_surface = -1;
    // The edge graph is released only while a cache graph exists.
    if (record->cache_graph >= 0) {
        DeleteGraphHandle(record->cache_graph, 0);
        if (record->edge_graph >= 0) DeleteGraphHandle(record->edge_graph, 0);
    }
    record->cache_graph = -1;
    record->edge_graph = -1;
    if (record->staging_pixels != nullptr) TrackedFree(record->staging_pixels);
    const int twin = record->memory_twin;
    // Read the owner's flag before the record goes.
    std::int32_t* deleted_flag = record->deleted_flag;
    // The slot comes from the handle's masked bits; GetFontRecord has already checked them.
    g_font_manager.fonts[font & kHandleSlotMask] = nullptr;
    TrackedFree(record);
    // The flag is written through the saved pointer after the record is freed.
    if (deleted_flag != nullptr) *deleted_flag = 1;
    // The twin is deleted last, by its own handle. If that handle is no longer valid, the call
    // returns -1 and nothing else happens.
    if (twin != -1) DeleteFontHandle(twin);
    return 0;
}

int MemoryTwinFont(int font) {
    FontHandleRecord* record = GetFontRecord(font);
    if (record == nullptr) return -1;
    // A twin of -1, or one deleted on its own, fails the test and is made again.
    if (!IsFontHandleValid(record->memory_twin)) {
        char face[kFontFaceNameBytes];
        CopyFaceName(face, record->face_name, kFontFaceNameBytes);
        const std::int32_t kept = g_font_manager.no_texture_cache;
        // Setting no_texture_cache for the call forces a memory cache; the old value is restored
        // right after.
        g_font_manager.no_texture_cache = 1;
        const int twin = CreateFontToHandle(face, record->size, record->thickness, record->type, record->charset_mode,
                                            record->edge_size, record->italic, -1, -1);
        g_font_manager.no_texture_cache = kept;
        // The record is looked up again after creation. If the original font is gone or the twin
        // failed, a made twin is deleted and -1 returned.
        record = GetFontRecord(font);
        if (record == nullptr || !IsFontHandleValid(twin)) {
            if (twin != -1) DeleteFontHandle(twin);
            return -1;
        }
        record->memory_twin = twin;
    }
    // The original's spacing is copied on every call, so the twin follows later spacing changes.
    SetFontSpacing(record->spacing, record->memory_twin);
    return record->memory_twin;
}

int SetFontSpacing(int spacing, int font) {
    FontHandleRecord* record = GetFontRecord(font);
    if (record == nullptr) return -1;
    record->spacing = spacing;
    return 0;
}

int GetFontSize(int font) {
    const FontHandleRecord* record = GetFontRecord(font);
    return record != nullptr ? record->size : -1;
}

int SetFontDeletedFlagPointer(int font, std::int32_t* flag) {
    FontHandleRecord* record = GetFontRecord(font);
    if (record == nullptr) return -1;
    // The flag reads 0 while the font lives; DeleteFontHandle sets it to 1.
    record->deleted_flag = flag;
    if (flag != nullptr) *flag = 0;
    return 0;
}

int GetFontHandleSettings(char* face_name, int* size, int* thickness, int font) {
    const FontHandleRecord* record = GetFontRecord(font);
    if (record == nullptr) return -1;
    // The name is copied with kFontFaceNameBytes capacity, so the caller's buffer must hold that
    // many bytes.
    if (face_name != nullptr) CopyFaceName(face_name, record->face_name, kFontFaceNameBytes);
    if (size != nullptr) *size = record->size;
    if (thickness != nullptr) *thickness = record->thickness;
    return 0;
}

int GetDefaultFontHandle() { return g_font_manager.default_font; }

int InitializeFontManager() {
    if (!IsFontGraphicsReady()) return -1;
    WriteLogText("フォントの初期化を行います\n");
    IncreaseLogIndent();
    char face[kDefaultFaceNameBytes] = {};
    int size = 16, thickness = 6, type = -1, charset_mode = -1, edge_size = -1, italic = 0;
    const FontHandleRecord* current = GetFontRecord(g_font_manager.default_font);
    const bool had_default = current != nullptr;
    // The current default's settings are saved before every font is deleted. Without a default,
    // the empty face and -1 values give the engine face and defaults.
    if (had_default) {
        CopyFaceName(face, current->face_name, kDefaultFaceNameBytes);
        size = current->size;
        thickness = current->thickness;
        type = current->type;
        charset_mode = current->charset_mode;
        edge_size = current->edge_size;
        italic = current->italic;
    }
    for (int slot = 0; slot < kMaxFontHandles; ++slot) {
        if (g_font_manager.fonts[slot] != nullptr) DeleteFontHandle(FontHandleOf(g_font_manager.fonts[slot]->check, slot));
    }
    // Only the default font is made again. It returns 0 even when creation fails and default_font
    // becomes -1.
    g_font_manager.default_font = CreateFontToHandle(face, size, thickness, type, charset_mode, edge_size, italic, -1, -1);
    DecreaseLogIndent();
    WriteLogText("フォントの初期化は正常に終了しました\n");
    return 0;
}

int InitializeFontSettings() {
    // The whole block is zeroed, table and default face name included. Charset mode 1 selects
    // Shift-JIS.
    std::memset(&g_font_manager, 0, sizeof g_font_manager);
    g_font_manager.default_font = -1;
    g_font_manager.default_size = 16;
    g_font_manager.default_thickness = 6;
    g_font_manager.default_type = 0;
    g_font_manager.default_charset_mode = 1;
    g_font_manager.default_edge_size = 1;
    g_font_manager.default_italic = 0;
    g_font_manager.default_spacing = 0;
    InitializeFontManager();
    return 0;
}

// Deletes every font, the default one too, without making any font again.
int DeleteAllFontHandles() {
    for (int slot = 0; slot < kMaxFontHandles; ++slot) {
        if (g_font_manager.fonts[slot] != nullptr) DeleteFontHandle(FontHandleOf(g_font_manager.fonts[slot]->check, slot));
    }
    return 0;
}

int RefreshDefaultFont() {
    const FontHandleRecord* record = GetFontRecord(g_font_manager.default_font);
    // The default is kept when every setting matches, with CompareStrings reporting 0 for the
    // face. Spacing is not compared.
    if (record != nullptr && CompareStrings(record->face_name, g_font_manager.default_face_name) == 0 &&
        record->type == g_font_manager.default_type && record->size == g_font_manager.default_size &&
        record->thickness == g_font_manager.default_thickness && record->charset_mode == g_font_manager.default_charset_mode &&
        record->edge_size == g_font_manager.default_edge_size && record->italic == g_font_manager.default_italic) {
        return 0;
    }
    DeleteFontHandle(g_font_manager.default_font);
    // Edge size is passed only for an edge type; otherwise -1 becomes 1, which matches
    // default_edge_size's initial 1 on the next comparison.
    g_font_manager.default_font = CreateFontToHandle(
        g_font_manager.default_face_name, g_font_manager.default_size, g_font_manager.default_thickness, g_font_manager.default_type,
        g_font_manager.default_charset_mode, (g_font_manager.default_type & kFontTypeEdge) ? g_font_manager.default_edge_size : -1,
        g_font_manager.default_italic, -1, -1);
    SetFontSpacing(g_font_manager.default_spacing, g_font_manager.default_font);
    return 0;
}

// -1 means the 16 and 6 defaults.
int SetDefaultFontSettings(const char*, int size, int thickness) {
    if (!IsFontGraphicsReady()) return -1;
    g_font_manager.default_size = size == -1 ? 16 : size;
    g_font_manager.default_thickness = thickness == -1 ? 6 : thickness;
    RefreshDefaultFont();
    return 0;
}

// Each font is rebuilt in its own slot with its own check, so existing handle values stay valid.
int RecreateAllFonts() {
    for (int slot = 0; slot < kMaxFontHandles; ++slot) {
        const FontHandleRecord* record = g_font_manager.fonts[slot];
        if (record == nullptr) continue;
        // Every setting, the spacing and the flag pointer are copied out because DeleteFontHandle
        // frees the record.
        char face[kFontFaceNameBytes];
        CopyFaceName(face, record->face_name, kFontFaceNameBytes);
        const int size = record->size, thickness = record->thickness, type = record->type;
        const int charset_mode = record->charset_mode, edge_size = record->edge_size, italic = record->italic;
        const int spacing = record->spacing;
        const auto check = static_cast<int>(record->check);
        std::int32_t* deleted_flag = record->deleted_flag;
        // Deleting also deletes the font's memory twin; a twin in a later slot is then found empty
        // and skipped. The new record starts with no twin, and MemoryTwinFont makes one on demand.
        DeleteFontHandle(FontHandleOf(record->check, slot));
        const int handle = CreateFontToHandle(face, size, thickness, type, charset_mode, edge_size, italic, slot, check);
        if (IsFontHandleValid(handle)) {
            SetFontSpacing(spacing, handle);
            // The owner of the font keeps its handle, so it keeps watching the same font.
            if (deleted_flag != nullptr) SetFontDeletedFlagPointer(handle, deleted_flag);
        }
    }
    return 0;
}
