// Graph handles: the graph table of kind 1, the graph manager's start and end, creating
// records and their pixel holders, deriving pieces that share a parent's pixels (checked
// against the parent), naming, writing, filling and deleting graphs, and the lookups.
// Texture graphs keep their pixels in the 3-D renderer's texture pieces. Relies on the
// handle rules, the 2-D surfaces, the transfer into pieces, the settings and the 3-D door.
#include "engine/graphics/graphs/graph_handles.h"

#include <cstring>

#include "engine/core/core.h"
#include "engine/core/core_shell_hooks.h"
#include "engine/d3d/d3d.h"
#include "engine/graphics/graphics.h"
#include "engine/file/file.h"
#include "engine/graphics/draw/draw_settings.h"
#include "engine/graphics/draw/masks.h"
#include "engine/graphics/graphs/graph_draw_target.h"
#include "engine/graphics/graphs/graph_transfer.h"
#include "engine/graphics/graphs/surface_2d.h"
#include "engine/graphics/graphs/surface_data.h"
#include "engine/graphics/screen/screen_internal.h"
#include "engine/movie/movie.h"

namespace {

struct GraphManagerState {
    std::int32_t initialised;
    std::int32_t three_d_in_use;
};

GraphManagerState g_manager;
void* g_slots[kGraphTableSlots];
HandleTable g_table = {kHandleKindGraph, kGraphTableSlots, g_slots, 0, 0, 0};

// Builds the handle of an occupied slot from the table's kind, the record's check value and the
// slot. It reads the record without a null test, so callers must first see that the slot holds
// one, as DeleteAllGraphsLogged and MakeGraphHandleOfSlot do.
int HandleOfSlot(int slot) {
    return MakeHandleValue(kHandleKindGraph, static_cast<const GraphRecord*>(g_slots[slot])->check, slot);
}

// Copies a NUL-terminated text into a fixed field, cut to fit.
void CopyBounded(char* field, int capacity, const char* text) {
    // A null text gives an empty field; capacity must be at least 1 for the terminator. Example:
    // capacity 4 and "abcdef" copy "abc" followed by NUL.
    std::size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > static_cast<std::size_t>(capacity - 1)) length = static_cast<std::size_t>(capacity - 1);
    if (length != 0) std::memcpy(field, text, length);
    field[length] = '\0';
}

void StoreCurrentDirectory(GraphRecord* record) {
    // The buffer starts zeroed and its last byte is forced to NUL, so CopyBounded's strlen stops
    // inside it even if FileAccessGetDir fills every byte.
    char directory[1024] = {};
    FileAccessGetDir(directory);
    directory[sizeof(directory) - 1] = '\0';
    CopyBounded(record->directory, kGraphDirectoryBytes, directory);
}

int ScreenModeBits() {
    // Starts at 16 and falls back to 16 when the screen reports 0 bits, so a depth is always
    // returned.
    int bits = 16;
    ReadScreenModeSize(nullptr, nullptr, &bits);
    return bits != 0 ? bits : 16;
}

}  // namespace

int InitializeGraphics() {
    // Hooks are installed on every call, even when the manager is already up. A second call then
    // returns without resetting anything.
    InstallRendererHooks();
    if (g_manager.initialised) return 0;
    WriteLogText("グラフィック管理系の初期化を行います\n");
    IncreaseLogIndent();
    // The tables start over; graphs are gone by now (the manager's end deletes them).
    if (g_table.live_count == 0) {
        g_table.end_mark = 0;
        g_table.next_check = 0;
    }
    g_manager = GraphManagerState{};
    g_manager.initialised = 1;
    if (IsScreenUp()) ReleaseAllSurface2D();
    ResetSurfaceDataTable();
    // 3-D use is decided here, from whether clearing the 3-D surface data fails (-1).
    // FillNewGraphCreation reads the flag for every later texture request.
    g_manager.three_d_in_use = DeleteAllSurface3DData() != -1 ? 1 : 0;
    WriteLogText(g_manager.three_d_in_use ? "３Ｄグラフィック描画機能を使用します\n"
                                          : "３Ｄグラフィック描画機能は使用しません\n");
    ResetDrawSettings();
    GetGraphicsFontHooks()->initialize_font_settings();
    DecreaseLogIndent();
    WriteLogText("グラフィック管理系の初期化は正常に終了しました\n");
    return 0;
}

// Masks, the draw target and graphs go before the flag is cleared, because DeleteAllGraphsLogged
// does nothing once initialised is 0.
int TerminateGraphics() {
    if (!g_manager.initialised) return 0;
    TerminateMaskScreen();
    DeleteAllMasks();
    ReleaseGraphDrawTarget();
    DeleteAllGraphsLogged(0);
    DeleteAllLights();
    GetGraphicsFontHooks()->delete_all_fonts();
    g_manager.initialised = 0;
    WriteLogText("グラフィック管理系の終了処理は正常に終了しました\n");
    return 0;
}

int IsGraphManagerUp() { return g_manager.initialised; }
int IsThreeDInUse() { return g_manager.three_d_in_use; }

int CreateGraphRecord(int width, int height, int use_texture, GraphRecord** out, int alpha, int palette) {
    // The out pointer is cleared first. When graphics are off the function returns 0 with no
    // record, so callers test the record rather than the handle.
    if (out != nullptr) *out = nullptr;
    DrawSettingsBlock* settings = GetDrawSettings();
    if (settings->graphics_off) return 0;
    if (g_table.live_count >= kGraphTableSlots) FatalErrorExit("グラフィックの数が許容量を越えました終了します");
    void* raw = nullptr;
    int full = 0;
    const int handle = CreateHandleRecord(g_table, sizeof(GraphRecord), &raw, &full);
    if (handle == -1) {
        if (full) FatalErrorExit("グラフィックの数が許容量を越えました終了します");
        FatalErrorExit("メモリの確保に失敗しました");
    }
    auto* record = static_cast<GraphRecord*>(raw);
    record->handle = handle;
    record->width = width;
    record->height = height;
    // -1 marks a graph with no movie. Only the record is made here; its pixel holders are made by
    // the caller.
    record->movie = -1;
    record->mode_word = static_cast<std::uint32_t>(settings->new_graph.mode_word);
    FillNewGraphCreation(&record->creation, use_texture, alpha, palette);
    if (out != nullptr) *out = record;
    return handle;
}

void FillNewGraphCreation(GraphCreationBytes* creation, int use_texture, int alpha, int palette) {
    const NewGraphSettings& s = GetDrawSettings()->new_graph;
    const ScreenState* screen = GetScreenState();
    const std::uint32_t mode_word = static_cast<std::uint32_t>(s.mode_word);
    GraphCreationBytes& c = *creation;
    // A texture graph needs all four at once: the caller's request, the texture setting, 3-D in
    // use and no software renderer. Otherwise the graph gets 2-D surfaces.
    c.texture = (use_texture && s.texture_graphs && g_manager.three_d_in_use && !IsSoftwareRenderChosen()) ? 1 : 0;
    c.palette = 0;
    c.unmanaged_texture = static_cast<std::uint8_t>(s.unmanaged_texture);
    // A drawable setting of 1 makes a drawable graph with no alpha test and mode byte 0. Its alpha
    // comes from drawable_alpha, not from the picture.
    if (s.drawable != 1) {
        c.alpha_channel = static_cast<std::uint8_t>(alpha);
        c.drawable = 0;
        c.alpha_test = static_cast<std::uint8_t>(s.alpha_test);
        c.mode_byte = static_cast<std::uint8_t>(mode_word);
    } else {
        c.mode_byte = 0;
        c.alpha_test = 0;
        c.drawable = 1;
        c.alpha_channel = s.drawable_alpha == 1 ? 1 : 0;
    }
    if (c.texture) {
        // Example: no depth setting, alpha 0 and a 16-bit screen give 16; with alpha 1 the depth
        // is 32.
        c.bit_depth = static_cast<std::uint8_t>(s.bit_depth != 0 ? s.bit_depth : (alpha == 1 ? 32 : ScreenModeBits()));
        c.system_memory = 0;
        // Mode word 1 overrides the lines above for textures: 32 bits with an alpha channel, no
        // alpha test, not drawable.
        if (mode_word == 1) {
            c.bit_depth = 32;
            c.alpha_test = 0;
            c.alpha_channel = 1;
            c.drawable = 0;
        }
    } else {
        // GDI output ignores the depth setting and uses the screen's bits. Only surface graphs
        // keep the palette and system-memory flags.
        c.bit_depth = static_cast<std::uint8_t>((s.bit_depth == 0 || screen->gdi_output) ? ScreenModeBits()
                                                                                         : s.bit_depth);
        c.system_memory = static_cast<std::uint8_t>(s.system_memory);
        c.palette = static_cast<std::uint8_t>(palette);
        c.unmanaged_texture = 0;
    }
}

int CreateGraphAndSurface(int width, int height, int use_texture, int alpha, int palette) {
    if (GetDrawSettings()->graphics_off) return 0;
    GraphRecord* record = nullptr;
    const int handle = CreateGraphRecord(width, height, use_texture, &record, alpha, palette);
    if (record == nullptr) return -1;
    // The transparent colour is passed only to the texture path.
    const int result = record->creation.texture ? CreateGraphTextures(record, GetDrawSettings()->transparent_color) : CreateGraphSurface2D(record);
    if (result == -1) {
        // The record goes too, so that a failed creation leaves nothing behind.
        DeleteGraphHandle(handle, 0);
        return WriteLogText("グラフィックの作成に失敗しました\n");
    }
    return handle;
}

int CreateBlankGraph(int width, int height, int no_texture) {
    // Each side must be 1 to 65535. no_texture is inverted into use_texture, and alpha comes from
    // the new-graph setting.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return -1;
    return CreateGraphAndSurface(width, height, no_texture ? 0 : 1, GetDrawSettings()->new_graph.alpha_channel, 0);
}

int CreateGraphForGraphImage(const GraphImage* image, const GraphImage* alpha_image, int use_texture) {
    // The 3-D scene is ended and the shell waits while the program is inactive before anything is
    // checked. Only the graph is made here; the picture's pixels are not written.
    EndSceneD3D();
    GetShellHooks()->wait_while_inactive();
    if (image == nullptr || image->width <= 0 || image->height <= 0 ||
        GraphSideCannotBeMade(image->width, image->height)) {
        return -1;
    }
    // A separate alpha picture must match the colour picture's size exactly.
    if (alpha_image != nullptr && (alpha_image->width != image->width || alpha_image->height != image->height)) {
        return -1;
    }
    int alpha = 0, palette = 0;
    GraphFlagsOfPicture(&image->format, alpha_image != nullptr, &alpha, &palette);
    return CreateGraphAndSurface(image->width, image->height, use_texture, alpha, palette);
}

// Example: a one-byte picture with a separate alpha picture gives alpha 1 and palette 0, because
// any alpha rules out a palette.
void GraphFlagsOfPicture(const ColorFormat* format, bool has_alpha_image, int* alpha, int* palette) {
    *palette = (format->bytes_per_pixel == 1 && format->alpha_width == 0 && !has_alpha_image) ? 1 : 0;
    *alpha = (format->alpha_width != 0 || has_alpha_image) ? 1 : 0;
}

bool GraphSideCannotBeMade(int width, int height) {
    // 65535 is accepted and 65536 is refused.
    if (width <= kGraphMaxSide && height <= kGraphMaxSide) return false;
    WriteLogFormat("%dx%dのグラフィックの辺は上限の%dピクセルを超えます", width, height, kGraphMaxSide);
    return true;
}

bool GraphOfPictureCannotBeMade(int width, int height, const ColorFormat* format, bool alpha_picture,
                                int use_texture) {
    // With graphics off nothing is made, so nothing is refused.
    if (GetDrawSettings()->graphics_off) return false;
    if (GraphSideCannotBeMade(width, height)) return true;
    int alpha = 0, palette = 0;
    GraphFlagsOfPicture(format, alpha_picture, &alpha, &palette);
    GraphCreationBytes creation{};
    // The same creation bytes as a real creation are built here, so the check takes the same
    // texture or surface path the graph would.
    FillNewGraphCreation(&creation, use_texture, alpha, palette);
    if (creation.texture) {
        return GraphTexturesCannotBeMade(width, height, creation,
                                         static_cast<std::uint32_t>(GetDrawSettings()->new_graph.mode_word));
    }
    // SettleSurfaceCreation may adjust the creation bytes and says whether the surface would be
    // software, before the size is judged.
    const int software = SettleSurfaceCreation(&creation);
    return SurfaceHolderCannotBeMade(width, height, creation, software);
}

bool RefusesGraphOfPicture(const void* context, int width, int height, const ColorFormat* format,
                           bool alpha_picture) {
    return GraphOfPictureCannotBeMade(width, height, format, alpha_picture, *static_cast<const int*>(context));
}

int DeriveGraph(int x, int y, int width, int height, int source_graph) {
    if (GetDrawSettings()->graphics_off) return 0;
    GraphRecord* source = GetGraphRecord(source_graph);
    if (source == nullptr) return -1;
    // The piece must start inside the parent and have a size.
    if (x < 0 || y < 0 || x >= source->width || y >= source->height || width <= 0 || height <= 0) return -1;
    // The size is cut to the parent's edge, in 64 bits so x + width cannot overflow. Example:
    // parent 100x80, x 90, y 70, 20x20 gives a 10x10 piece.
    if (x + static_cast<long long>(width) > source->width) width = source->width - x;
    if (y + static_cast<long long>(height) > source->height) height = source->height - y;
    GraphRecord* record = nullptr;
    const int handle = CreateGraphRecord(width, height, source->creation.texture, &record,
                                         source->creation.alpha_channel, source->creation.palette);
    if (record == nullptr) return -1;
    source = GetGraphRecord(source_graph);  // the table did not move, but stay honest
    record->movie = source->movie;
    std::memcpy(record->file_name, source->file_name, sizeof(record->file_name));
    std::memcpy(record->directory, source->directory, sizeof(record->directory));
    // Origins add up, so a piece of a piece still points into the first graph's picture.
    record->origin_x = source->origin_x + x;
    record->origin_y = source->origin_y + y;
    // The parent's creation bytes replace the ones built from the current settings, so the piece
    // keeps the parent's flags and pixel path.
    record->creation = source->creation;
    record->load_option = source->load_option;
    const int result = record->creation.texture ? DeriveGraphD3D(record, x, y, width, height, source)
                                                : DeriveGraphSurface2D(record, x, y, width, height, source);
    if (result == -1) {
        DeleteGraphHandle(handle, 0);
        return WriteLogText("グラフィックの派生に失敗しました終了します");
    }
    return handle;
}

int DeleteGraphHandle(int graph, int log) {
    if (GetDrawSettings()->graphics_off) return 0;
    GraphRecord* record = GetGraphRecord(graph);
    if (record == nullptr) return -1;
    // The movie, then the pixel holders, the owned buffer and the record are released in that
    // order.
    CloseMovie(record->movie);
    if (record->creation.texture) {
        DeleteGraphTextures(record);
    } else {
        DeleteGraphSurface2Ds(record);
    }
    if (log) WriteLogFormat("グラフィック %s の削除", record->file_name);
    if (record->owned_buffer != nullptr) TrackedFree(record->owned_buffer);
    // The owner's flag pointer is read before the record is freed.
    std::int32_t* lost_flag = record->lost_flag;
    FreeHandleRecord(g_table, graph);
    // The flag is set only after the record is freed, so an owner that sees 1 finds the handle
    // already invalid.
    if (lost_flag != nullptr) *lost_flag = 1;
    return 0;
}

int DeleteAllGraphs() { return DeleteAllGraphsLogged(0); }

int DeleteAllGraphsLogged(int log) {
    if (!g_manager.initialised || GetDrawSettings()->graphics_off) return 0;
    // The walk stops at the end mark and skips empty slots. It returns 0 even if a deletion fails.
    for (int slot = 0; slot < g_table.end_mark; ++slot) {
        if (g_slots[slot] != nullptr) DeleteGraphHandle(HandleOfSlot(slot), log);
    }
    return 0;
}

int SetGraphLostFlagPointer(int graph, std::int32_t* flag) {
    GraphRecord* record = GetGraphRecord(graph);
    if (record == nullptr) return -1;
    record->lost_flag = flag;
    // Registering a flag resets it to 0. A null pointer stops the reporting.
    if (flag != nullptr) *flag = 0;
    return 0;
}

int SetGraphFileName(int graph, const char* file_name, int source_graph) {
    GraphRecord* record = GetGraphRecord(graph);
    if (record == nullptr) return -1;
    // The directory is cleared first, so a failed source lookup leaves the record with an empty
    // directory.
    record->directory[0] = '\0';
    // With no name but a source graph, the source's name is copied, along with its directory or
    // else the current one.
    if (file_name == nullptr && source_graph != -1) {
        const GraphRecord* source = GetGraphRecord(source_graph);
        if (source == nullptr) return -1;
        if (source->directory[0] != '\0') {
            std::memcpy(record->directory, source->directory, sizeof(record->directory));
        } else {
            StoreCurrentDirectory(record);
        }
        std::memcpy(record->file_name, source->file_name, sizeof(record->file_name));
        return 0;
    }
    CopyBounded(record->file_name, kGraphFileNameBytes, file_name);
    StoreCurrentDirectory(record);
    return 0;
}

int SetGraphImageData(const ImageSource& source, const char* file_name, int image_x, int image_y, int graph,
                      std::uint32_t load_option) {
    if (GetDrawSettings()->graphics_off) return 0;
    // Passing -1 as the source makes this a plain naming that also checks the handle, so the
    // record fetched next is not null.
    if (SetGraphFileName(graph, file_name, -1) != 0) return -1;
    GraphRecord* record = GetGraphRecord(graph);
    record->load_option = load_option;
    record->origin_x = image_x;
    record->origin_y = image_y;
    if (record->creation.texture) return BltImageToGraphTextures(source, image_x, image_y, record);
    return BltImageToGraphSurface2Ds(source, image_x, image_y, record);
}

int BltImageToGraph(const ImageSource& source, const char* file_name, const RECT* src_rect, int dest_x, int dest_y,
                    int graph, std::uint32_t load_option) {
    if (GetDrawSettings()->graphics_off) return 0;
    GraphRecord* record = GetGraphRecord(graph);
    if (record == nullptr || src_rect == nullptr) return -1;
    // The current directory is stored and the name copied without SetGraphFileName, so no source
    // graph is consulted.
    StoreCurrentDirectory(record);
    CopyBounded(record->file_name, kGraphFileNameBytes, file_name);
    record->origin_x = src_rect->left;
    record->origin_y = src_rect->top;
    record->load_option = load_option;
    if (record->creation.texture) return BltImageRectToGraphTextures(source, src_rect, dest_x, dest_y, record);
    return BltImageToGraphPieces(source, src_rect, dest_x, dest_y, record);
}

int WritePixelsToGraph(const ColorFormat* format, int width, int height, int pitch, void* pixels, const RECT* rect,
                       int x, int y, int graph) {
    // The caller's pixels are wrapped, not copied, and must stay valid for the call. Passing a
    // null rect gives -1 from BltImageToGraph, and the name stays empty.
    if (format == nullptr || pixels == nullptr) return -1;
    GraphImage image{};
    image.format = *format;
    image.width = width;
    image.height = height;
    image.pitch = pitch;
    image.pixels = pixels;
    return BltImageToGraph(ImageSourceOf(&image, nullptr), nullptr, rect, x, y, graph, 0);
}

int FillGraphColor(int graph, int red, int green, int blue, int alpha) {
    GraphRecord* record = GetGraphRecord(graph);
    if (record == nullptr) return -1;
    if (record->creation.texture) return FillGraphTexturesColor(record, red, green, blue, alpha);
    return FillGraphSurface2DColor(record, red, green, blue, alpha);
}

GraphRecord* GetGraphRecord(int graph) { return static_cast<GraphRecord*>(LookupHandleRecord(g_table, graph)); }

int GetGraphRecordHandle(const GraphRecord* record) { return record->handle; }

int IsGraphHandleValid(int graph) {
    // With graphics off every handle reads as invalid, even one whose record still exists.
    if (GetDrawSettings()->graphics_off) return 0;
    return GetGraphRecord(graph) != nullptr ? 1 : 0;
}

int ReadGraphSize(int graph, int* width, int* height) {
    // The front and back draw targets have no record; they answer with the screen mode's size.
    if (graph == kDrawTargetFront || graph == kDrawTargetBack) {
        int bits = 0;
        int w = 0;
        int h = 0;
        ReadScreenModeSize(&w, &h, &bits);
        if (width != nullptr) *width = w;
        if (height != nullptr) *height = h;
        return 0;
    }
    const GraphRecord* record = GetGraphRecord(graph);
    if (record == nullptr) return -1;
    if (width != nullptr) *width = record->width;
    if (height != nullptr) *height = record->height;
    return 0;
}

int CheckBlendSourceGraphSize(const GraphRecord* record) {
    const GraphRecord* blend = GetGraphRecord(GetDrawSettings()->blend_graph);
    if (blend == nullptr) return -1;
    // The blend graph must be at least as wide and as high as the graph drawn. -1 also covers a
    // missing blend graph.
    if (blend->width < record->width || blend->height < record->height) return -1;
    return 0;
}

int SetGraphSystemMemoryFlag(int flag) {
    // Outside DirectDraw output, new graphs always use system memory, whatever the flag.
    GetDrawSettings()->new_graph.system_memory = IsDirectDrawOutput() ? flag : 1;
    return 0;
}

int SetGraphVideoMemoryFlag(int flag) {
    // Inverse of the system-memory flag: 1 asks for video memory (system_memory 0), and any other
    // value gives system memory.
    GetDrawSettings()->new_graph.system_memory = IsDirectDrawOutput() ? (flag != 1 ? 1 : 0) : 1;
    return 0;
}

int GetGraphCount() { return g_table.live_count; }
int GetGraphEndMark() { return g_table.end_mark; }
int MakeGraphHandleOfSlot(int slot) {
    // Range and occupancy are checked here, since HandleOfSlot reads the slot's record unguarded.
    if (slot < 0 || slot >= kGraphTableSlots || g_slots[slot] == nullptr) return -1;
    return HandleOfSlot(slot);
}
