// The non-Direct3D draw dispatch: in software rendering every primitive goes straight
// to the software renderer on the draw target's MEMIMG (a graph piece that is part of a
// shared image is drawn through a view of its own rectangle); on DirectDraw surfaces a
// plain unscaled draw is a DirectDraw blit and everything else goes through a working
// copy, and a working copy that cannot be had fails the draw. Relies on the 2-D
// surfaces, the surface data records, the renderer and the working copies.
#include "engine/graphics/draw/draw_dispatch.h"

#include <algorithm>

#include "engine/core/core.h"
#include "engine/d3d/d3d.h"
#include "engine/graphics/draw/draw_settings.h"
#include "engine/graphics/draw/draw_state_access.h"
#include "engine/graphics/draw/soft_render_entries.h"
#include "engine/graphics/draw/working_copies.h"
#include "engine/graphics/graphs/memimg_transfer.h"
#include "engine/graphics/graphs/surface_2d.h"
#include "engine/graphics/graphs/surface_data.h"
#include "engine/graphics/screen/screen_internal.h"
#include "engine/pixels/pixels.h"
#include "engine/softrender/softrender.h"

namespace {

// Gives back the screen state's target image only when it exists and IsMemImgValid accepts it,
// else null. Each caller turns null into -1, so a missing or invalid target fails the draw rather
// than writing anywhere.
MEMIMG* TargetImage() {
    MEMIMG* image = GetScreenState()->target_image;
    return image != nullptr && IsMemImgValid(image) ? image : nullptr;
}

// Ends the Direct3D scene when one is up, then flushes the pending vertex batch. This puts
// whatever the 3-D renderer still holds onto the target before the DirectDraw path blits to it or
// takes a working copy of it.
void HandOverFromDirect3D() {
    if (IsDirect3DUp()) EndSceneD3D();
    FlushCurrentVertexBatch();
}

// The image a piece shows: its SurfaceData's colour image when the piece is all of it,
// else a view of the piece's rectangle made in `view` (released by the caller).
const MEMIMG* PieceImage(const Surface2D* piece, SurfaceData* data, MEMIMG* view) {
    // A piece covering the whole colour image at offset (0,0) is drawn from that image directly,
    // and no view is made.
    MEMIMG* image = &data->color_image;
    if (!IsMemImgValid(image)) return nullptr;
    if (piece->width == image->width && piece->height == image->height && piece->source_x == 0 &&
        piece->source_y == 0) {
        return image;
    }
    // Any other piece gets a view of its own rectangle. Example: a 64 x 64 piece at source (32,0)
    // in a 128 x 64 image gets a 64 x 64 view starting at column 32 of the shared pixels.
    CreateMemImgView(view, image, piece->source_x, piece->source_y, piece->width, piece->height);
    return IsMemImgValid(view) ? view : nullptr;
}

// Releases only what IsMemImgValid accepts. Callers therefore call it after either branch of
// PieceImage, and a view that was never made is left alone.
void ReleaseView(MEMIMG* view) {
    if (IsMemImgValid(view)) ReleaseMemImg(view);
}

// Sets the bits of no channel to ones over `rect` of locked memory, so the copied pixels
// read as opaque.
void SetUnusedBits(const RECT& rect, void* pixels, int pitch, const ColorFormat* format) {
    // A format with no unused bits has nothing to set.
    if (format->unused_mask == 0) return;
    // The mask has the low unused_width bits set; for example, width 8 gives 0xFF. Widths of 32 or
    // more take the all-ones branch because shifting 1u by 32 is undefined.
    const std::uint32_t ones = format->unused_width >= 32 ? 0xFFFFFFFFu : (1u << format->unused_width) - 1u;
    OrAlphaIntoImageRect(&rect, pixels, pitch, format, ones);
}

// The rectangle of the draw target (target coordinates) copied into the graph's piece,
// outside software rendering.
int CopyDirectDrawScreenToGraph(RECT rect, const Surface2D* piece, SurfaceData* data) {
    ScreenState* screen = GetScreenState();
    const DrawSettingsBlock* settings = GetDrawSettings();
    // target_rect keeps target coordinates for the two MEMIMG paths, while rect is moved into
    // DirectDraw surface coordinates for the Blt and CopySurfaceRect paths.
    const RECT target_rect = rect;
    // Drawing to the front screen moves the rectangle by the front rectangle's top-left corner.
    // Example: a front rectangle at (100,50) turns (0,0,640,480) into (100,50,740,530).
    if (settings->draw_target == kDrawTargetFront) {
        RECT front{};
        GetFrontScreenRect(&front);
        rect = MovedRect(rect, front.left, front.top);
    }
    // A graph target on a shared DirectDraw image starts at its piece's place there.
    rect = MovedRect(rect, screen->target_x, screen->target_y);
    // The batch is flushed and the scene ended before any pixels are read, so 3-D drawing still
    // pending is part of what gets copied.
    FlushCurrentVertexBatch();
    EndSceneD3D();
    // Moving a rectangle keeps its size, so width and height match the caller's rectangle.
    // piece_rect and whole reuse them: whole is that size at (0,0) for memory locked from
    // piece_rect's top-left corner.
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    IDirectDrawSurface7* target_surface = screen->target_surface;
    MEMIMG* target_image = TargetImage();
    const bool software_image = data->software && IsMemImgValid(&data->color_image);
    const bool directdraw_image = !data->software && data->surface != nullptr;
    const ColorFormat* screen_format = GetScreenColorFormat();
    RECT piece_rect{piece->source_x, piece->source_y, piece->source_x + width, piece->source_y + height};
    const RECT whole{0, 0, width, height};
    // One case is chosen by the target kind (DirectDraw surface or MEMIMG) and the graph storage
    // (DirectDraw surface or software image). Any other combination falls through to -1 at the
    // end.
    if (target_surface != nullptr && directdraw_image) {
        // Surface to surface: a DirectDraw blit into the piece's place. If the screen format has
        // unused bits, the piece is then locked and those bits set, so the copied pixels read as
        // opaque.
        if (FAILED(data->surface->Blt(&piece_rect, target_surface, &rect, DDBLT_WAIT, nullptr))) return -1;
        if (screen_format->unused_mask != 0) {
            DDSURFACEDESC2 desc{};
            desc.dwSize = sizeof(desc);
            if (FAILED(data->surface->Lock(&piece_rect, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr))) return -1;
            SetUnusedBits(whole, desc.lpSurface, desc.lPitch, screen_format);
            data->surface->Unlock(&piece_rect);
        }
        return 0;
    }
    // Both are in memory: a MEMIMG blit from the target rectangle to the piece's source offset.
    if (target_image != nullptr && software_image) {
        return BltMemImgToMemImg(&data->color_image, target_image, &target_rect, piece->source_x, piece->source_y) < 0
                   ? -1
                   : 0;
    }
    // MEMIMG target into a DirectDraw graph: the locked piece receives the target's pixels,
    // converted from the target image's format into the screen format.
    if (target_surface == nullptr && target_image != nullptr && directdraw_image) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        if (FAILED(data->surface->Lock(&piece_rect, &desc, DDLOCK_WAIT, nullptr))) return -1;
        ConvertColorBlt({.dest = desc.lpSurface, .dest_pitch = desc.lPitch, .dest_format = screen_format,
                         .src = target_image->pixels, .src_pitch = target_image->block->pitch,
                         .src_format = target_image->block->format, .src_rect = &target_rect});
        SetUnusedBits(whole, desc.lpSurface, desc.lPitch, screen_format);
        data->surface->Unlock(&piece_rect);
        return 0;
    }
    // DirectDraw target into a software graph needs the screen's work surface as a stage. The
    // screen rectangle is copied to the work surface at (0,0), then locked over whole and
    // converted into the colour image at the piece's offset.
    if (target_surface != nullptr && software_image && screen->work != nullptr) {
        if (CopySurfaceRect(screen->work, target_surface, 0, 0, &rect, -1) != 0) return -1;
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        RECT locked = whole;
        if (FAILED(screen->work->Lock(&locked, &desc, DDLOCK_WAIT, nullptr))) return -1;
        MEMIMG& image = data->color_image;
        ConvertColorBlt({.dest = image.pixels, .dest_pitch = image.block->pitch, .dest_format = image.block->format,
                         .src = desc.lpSurface, .src_pitch = desc.lPitch, .src_format = screen_format,
                         .dest_x = piece->source_x, .dest_y = piece->source_y, .src_rect = &whole});
        const int bytes = MemImgBytesPerPixel(&image);
        // The pointer to the piece's top-left pixel. Example: source (10,5), pitch 2560, 4 bytes
        // per pixel gives 5*2560 + 10*4 = 12840 bytes in.
        SetUnusedBits(whole,
                      image.pixels + static_cast<std::ptrdiff_t>(piece->source_y) * image.block->pitch +
                          static_cast<std::ptrdiff_t>(piece->source_x) * bytes,
                      image.block->pitch, image.block->format);
        // The work surface stays locked until both the conversion and the bit setting have read
        // it.
        screen->work->Unlock(&locked);
        return 0;
    }
    return -1;
}

}  // namespace

// Returns the colour image of the blend graph's first piece. It returns null when blend_graph is
// -1, when the graph was created as a texture, or when any record or image is missing. Draw
// callers pass the result on even when it is null.
MEMIMG* GetBlendSourceMemImg() {
    const int graph = GetDrawSettings()->blend_graph;
    if (graph == -1) return nullptr;
    const GraphRecord* record = GetGraphRecord(graph);
    if (record == nullptr || record->creation.texture) return nullptr;
    const Surface2D* piece = GetSurface2DRecord(record->pieces[0]);
    if (piece == nullptr) return nullptr;
    SurfaceData* data = GetSurfaceData(piece->surface_data);
    if (data == nullptr || !IsMemImgValid(&data->color_image)) return nullptr;
    return &data->color_image;
}

// The first argument is not used; only the border value and range build the weight table.
int SetBlendSourceParamsSoft(int, int border_value, int border_range) {
    BuildBlendGraphWeightTable(border_value, border_range);
    return 0;
}

// Uses the current draw settings; DrawSurface2DSoftWith takes a caller-supplied block instead.
int DrawSurface2DSoft(int x, int y, int surface, int transparent) {
    return DrawSurface2DSoftWith(*GetDrawSettings(), x, y, surface, transparent);
}

int DrawSurface2DSoftWith(const DrawSettingsBlock& settings, int x, int y, int surface, int transparent) {
    if (!IsScreenUp()) return -1;
    const Surface2D* piece = GetSurface2DRecord(surface);
    if (piece == nullptr) return -1;
    SurfaceData* data = GetSurfaceData(piece->surface_data);
    if (data == nullptr) return -1;
    // Fetched once before the branch, so the software and working-copy paths pass the same blend
    // image.
    const MEMIMG* blend = GetBlendSourceMemImg();
    if (IsSoftwareRendering()) {
        MEMIMG* target = TargetImage();
        if (target == nullptr) return -1;
        // The view lives on the stack and is released after the draw, once the renderer is done
        // with it.
        MEMIMG view{};
        const MEMIMG* source = PieceImage(piece, data, &view);
        if (source == nullptr) return -1;
        DrawMemImgWith(SoftDrawStateFromSettings(settings), target, source, x, y, transparent, blend);
        ReleaseView(&view);
        return 0;
    }
    // Outside software rendering, the 3-D renderer's pending work goes out before the working copy
    // is taken.
    HandOverFromDirect3D();
    const RECT& area = settings.draw_area;
    // The sums are widened to 64 bits before HoldToInt, so x + width cannot overflow int.
    RECT destination{x, y, HoldToInt(static_cast<long long>(x) + piece->width),
                     HoldToInt(static_cast<long long>(y) + piece->height)};
    ClipRectToRect(&destination, &area);
    if (IsRectEmpty(destination)) return 0;
    // The source is the clipped destination moved back by (x,y). Example: a 100 x 50 piece at x =
    // -20, clipped at left 0, gives source.left 20, so the first 20 columns are skipped.
    const RECT source{destination.left - x, destination.top - y, destination.right - x, destination.bottom - y};
    const ScopedWorkingCopy copy(settings, piece, 1, &source, &destination, 0, nullptr, nullptr);
    if (!copy.begun()) return -1;
    WorkingCopyState* working = copy.state();
    // When the working copy has chosen a plain blit, BltFast copies the piece, colour-keyed only
    // if transparent is non-zero.
    if (working->blit_chosen) {
        RECT from = working->blit_source_rect;
        const DWORD flags = transparent != 0 ? DDBLTFAST_SRCCOLORKEY : DDBLTFAST_NOCOLORKEY;
        // A blit that did not happen is a draw that failed.
        return FAILED(working->blit_destination->BltFast(static_cast<DWORD>(working->blit_x),
                                                         static_cast<DWORD>(working->blit_y), working->blit_source,
                                                         &from, flags))
                   ? -1
                   : 0;
    }
    // A working copy that began but gave no target or source image still fails the draw.
    if (working->target == nullptr || working->source == nullptr) {
        return -1;
    }
    DrawMemImgWith(SoftDrawStateFromSettings(settings), working->target, working->source, x, y, transparent,
                   blend);
    return 0;
}

// The batch is flushed first; only the graph's first piece is drawn.
int DrawGraphSoft(int x, int y, const GraphRecord* graph, int transparent) {
    FlushCurrentVertexBatch();
    return DrawSurface2DSoft(x, y, graph->pieces[0], transparent);
}

int DrawGraphStretchSoft(int x1, int y1, int x2, int y2, const GraphRecord* graph, int transparent) {
    if (!IsScreenUp()) return -1;
    // given keeps the corners as passed, so a reversed pair still reaches the stretch renderer as
    // a flip. box is the ordered form used for sizes and clipping.
    const RECT given{x1, y1, x2, y2};
    const RECT box = OrderedRect(x1, y1, x2, y2);
    const bool flip_x = x2 < x1;
    const bool flip_y = y2 < y1;
    const Surface2D* piece = GetSurface2DRecord(graph->pieces[0]);
    if (piece == nullptr) return -1;
    SurfaceData* data = GetSurfaceData(piece->surface_data);
    if (data == nullptr) return -1;
    const MEMIMG* blend = GetBlendSourceMemImg();
    if (IsSoftwareRendering()) {
        MEMIMG* target = TargetImage();
        if (target == nullptr) return -1;
        MEMIMG view{};
        const MEMIMG* source = PieceImage(piece, data, &view);
        if (source == nullptr) return -1;
        DrawMemImgStretch(target, source, &given, transparent, blend);
        ReleaseView(&view);
        return 0;
    }
    FlushCurrentVertexBatch();
    EndSceneD3D();
    const long long w = static_cast<long long>(box.right) - box.left;
    const long long h = static_cast<long long>(box.bottom) - box.top;
    // A box of zero width or height fails rather than drawing nothing.
    if (w == 0 || h == 0) return -1;
    // Same size and no flip is an ordinary draw, which can use the blit path.
    if (w == graph->width && h == graph->height && !flip_x && !flip_y) {
        return DrawGraphSoft(box.left, box.top, graph, transparent);
    }
    // 16.16 scale factors in 64 bits, so large sizes cannot overflow.
    const long long sx = (w << 16) / graph->width;
    // Example: w = 200 for a 100-wide graph gives sx = (200 << 16) / 100 = 131072, that is 2.0.
    const long long sy = (h << 16) / graph->height;
    // A shrink too strong for 16.16 precision rounds a factor to 0, and the draw fails before any
    // division by it.
    if (sx == 0 || sy == 0) return -1;
    RECT clipped = box;
    ClipRectToRect(&clipped, &GetDrawSettings()->draw_area);
    if (IsRectEmpty(clipped)) return -1;
    // Source columns cut off by the clip on the left. Example: box.left -50 clipped to 0 with sx
    // 2.0 gives (50 << 16) / 131072 = 25 columns.
    long long left = clipped.left != box.left ? ((static_cast<long long>(clipped.left) - box.left) << 16) / sx : 0;
    long long top = clipped.top != box.top ? ((static_cast<long long>(clipped.top) - box.top) << 16) / sy : 0;
    // The source width is rounded up so the last partly shown column is kept. Example: 151 shown
    // pixels at 2.0 gives (151*65536 + 131071) / 131072 = 76, the ceiling of 75.5.
    long long right = left + ((static_cast<long long>(clipped.right - clipped.left) << 16) - 1 + sx) / sx;
    long long bottom = top + ((static_cast<long long>(clipped.bottom - clipped.top) << 16) - 1 + sy) / sy;
    // A flip mirrors the source range across the graph. Example: width 100 with left 25, right 100
    // becomes left 0, right 75.
    if (flip_x) {
        const long long l = graph->width - right;
        right = graph->width - left;
        left = l;
    }
    if (flip_y) {
        const long long t = graph->height - bottom;
        bottom = graph->height - top;
        top = t;
    }
    const RECT source{HoldToInt(left), HoldToInt(top), HoldToInt(right), HoldToInt(bottom)};
    const ScopedWorkingCopy copy(piece, 0, &source, &clipped, 0, nullptr, nullptr);
    if (!copy.begun()) return -1;
    WorkingCopyState* working = copy.state();
    if (working->target == nullptr || working->source == nullptr) {
        return -1;
    }
    // The stretch is given the full unclipped corners; the working copy covers only the clipped
    // part.
    DrawMemImgStretch(working->target, working->source, &given, transparent, blend);
    return 0;
}

// A null graph draws an untextured triangle, so the piece and data lookups are skipped.
int DrawGraphTriangleSoft(const TriangleVertex* vertices, const GraphRecord* graph, int transparent) {
    if (!IsScreenUp()) return -1;
    const Surface2D* piece = nullptr;
    SurfaceData* data = nullptr;
    if (graph != nullptr) {
        piece = GetSurface2DRecord(graph->pieces[0]);
        if (piece == nullptr) return -1;
        data = GetSurfaceData(piece->surface_data);
        if (data == nullptr) return -1;
    }
    const MEMIMG* blend = GetBlendSourceMemImg();
    if (IsSoftwareRendering()) {
        MEMIMG* target = TargetImage();
        if (target == nullptr) return -1;
        MEMIMG view{};
        const MEMIMG* source = piece != nullptr ? PieceImage(piece, data, &view) : nullptr;
        // A textured triangle whose piece image cannot be had fails; an untextured one goes on
        // with a null source.
        if (piece != nullptr && source == nullptr) return -1;
        DrawMemImgTriangle(target, source, vertices, transparent, blend);
        ReleaseView(&view);
        return 0;
    }
    FlushCurrentVertexBatch();
    EndSceneD3D();
    // The working boxes reach one past the largest coordinate, so the last row and
    // column of the triangle are inside them.
    RECT destination{1000000, 1000000, -1000000, -1000000};
    // The boxes start inverted at plus and minus 1000000, so the first vertex sets every edge.
    RECT source{1000000, 1000000, -1000000, -1000000};
    for (int i = 0; i < 3; ++i) {
        destination.left = std::min<LONG>(destination.left, vertices[i].x);
        destination.top = std::min<LONG>(destination.top, vertices[i].y);
        // Added in 64 bits and held to int, so a vertex at the int maximum cannot wrap.
        destination.right = std::max<LONG>(destination.right, HoldToInt(vertices[i].x + 1LL));
        destination.bottom = std::max<LONG>(destination.bottom, HoldToInt(vertices[i].y + 1LL));
        source.left = std::min<LONG>(source.left, vertices[i].u);
        source.top = std::min<LONG>(source.top, vertices[i].v);
        source.right = std::max<LONG>(source.right, HoldToInt(vertices[i].u + 1LL));
        source.bottom = std::max<LONG>(source.bottom, HoldToInt(vertices[i].v + 1LL));
    }
    // piece is null for an untextured triangle, and only the destination box then matters.
    const ScopedWorkingCopy copy(piece, 0, &source, &destination, 0, nullptr, nullptr);
    if (!copy.begun()) return -1;
    WorkingCopyState* working = copy.state();
    // Only the target is required; working->source may be null for an untextured triangle.
    if (working->target == nullptr) {
        return -1;
    }
    DrawMemImgTriangle(working->target, working->source, vertices, transparent, blend);
    return 0;
}

int DrawGraphQuadSoft(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, const GraphRecord* graph,
                      int transparent) {
    // The corners map to the graph's four corners: 1 top-left, 2 top-right, 3 bottom-left, 4
    // bottom-right.
    const TriangleVertex corners[4] = {
        {x1, y1, 0, 0}, {x2, y2, graph->width, 0}, {x3, y3, 0, graph->height}, {x4, y4, graph->width, graph->height}};
    // The quad is split along the diagonal from corner 2 to corner 3 into triangles (1,2,3) and
    // (2,3,4).
    const TriangleVertex first[3] = {corners[0], corners[1], corners[2]};
    const TriangleVertex second[3] = {corners[1], corners[2], corners[3]};
    DrawGraphTriangleSoft(first, graph, transparent);
    DrawGraphTriangleSoft(second, graph, transparent);
    return 0;
}

int DrawGraphQuadSoftFloat(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                           const GraphRecord* graph, int transparent) {
    // Each float coordinate goes through HoldFloatToInt before the integer quad path.
    return DrawGraphQuadSoft(HoldFloatToInt(x1), HoldFloatToInt(y1), HoldFloatToInt(x2), HoldFloatToInt(y2),
                             HoldFloatToInt(x3), HoldFloatToInt(y3), HoldFloatToInt(x4), HoldFloatToInt(y4), graph,
                             transparent);
}

int DrawFillBoxSoft(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    if (!IsScreenUp()) return -1;
    const RECT rect{x1, y1, x2, y2};
    if (IsSoftwareRendering()) {
        MEMIMG* target = TargetImage();
        if (target == nullptr) return -1;
        // The software fill takes the corners as given, in either order.
        FillMemImgRect(target, &rect, colour);
        return 0;
    }
    FlushCurrentVertexBatch();
    EndSceneD3D();
    // The colour is handed to the working copy by address, and the fill then uses whatever value
    // the working copy leaves there.
    std::uint32_t converted = colour;
    // The fill takes its corners in either order; the working copy needs them ordered.
    const RECT box = OrderedRect(x1, y1, x2, y2);
    const ScopedWorkingCopy copy(nullptr, 0, nullptr, &box, 1, &converted, nullptr);
    if (!copy.begun()) return -1;
    WorkingCopyState* working = copy.state();
    if (working->target == nullptr) {
        return -1;
    }
    // As in the software path, the fill gets the corners unordered; only the working copy's box is
    // ordered.
    FillMemImgRect(working->target, &rect, converted);
    return 0;
}

int DrawLineListSoft(const LineRecord* lines, int count) {
    if (!IsScreenUp()) return -1;
    // The assert holds the two record types to one size, so the cast reads each LineRecord as one
    // LineListItem.
    static_assert(sizeof(LineRecord) == sizeof(LineListItem));
    const auto* items = reinterpret_cast<const LineListItem*>(lines);
    if (IsSoftwareRendering()) {
        MEMIMG* target = TargetImage();
        if (target == nullptr) return -1;
        DrawMemImgLines(target, items, count);
        return 0;
    }
    FlushCurrentVertexBatch();
    EndSceneD3D();
    // The bounding box grows one pixel past each line's largest end, as the triangle boxes do.
    RECT box{1000000, 1000000, -1000000, -1000000};
    for (int i = 0; i < count; ++i) {
        box.left = std::min<LONG>(box.left, std::min(lines[i].x1, lines[i].x2));
        box.top = std::min<LONG>(box.top, std::min(lines[i].y1, lines[i].y2));
        box.right = std::max<LONG>(box.right, HoldToInt(std::max(lines[i].x1, lines[i].x2) + 1LL));
        box.bottom = std::max<LONG>(box.bottom, HoldToInt(std::max(lines[i].y1, lines[i].y2) + 1LL));
    }
    const ScopedWorkingCopy copy(nullptr, 0, nullptr, &box, 0, nullptr, nullptr);
    if (!copy.begun()) return -1;
    WorkingCopyState* working = copy.state();
    if (working->target == nullptr) {
        return -1;
    }
    // If the working target holds converted pixels, each line's colour is converted too.
    if (working->target_lock.converted) {
        // The target holds working-format pixels: the colours, given in the screen's
        // format, are converted too, a batch of records at a time.
        const ColorFormat* screen_format = GetScreenColorFormat();
        const ColorFormat* working_format = working->target_view.block->format;
        // Colours are converted in a 64-record stack batch so the caller's records are left
        // unchanged. Example: 150 lines go out as batches of 64, 64 and 22.
        LineListItem batch[64];
        for (int done = 0; done < count;) {
            const int n = std::min(count - done, 64);
            for (int i = 0; i < n; ++i) {
                batch[i] = items[done + i];
                batch[i].colour = ConvertColorValue(working_format, screen_format, batch[i].colour);
            }
            DrawMemImgLines(working->target, batch, n);
            done += n;
        }
    } else {
        DrawMemImgLines(working->target, items, count);
    }
    return 0;
}

// The corners are put in order first, as for a filled box. A line leaves out its end
// pixel, so the four sides of a box at least two pixels each way meet without overlap; a
// box one pixel wide or high is the one line along it (the sides would draw its inner
// pixels twice, and a 1 x 1 box not at all), and a box of no width or height has no
// outline: a line of no length, which draws nothing and answers as any line there would.
// Every pixel of the outline is drawn once, as the 3-D renderer's bars draw it.
int DrawLineBoxSoft(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    const RECT box = OrderedRect(x1, y1, x2, y2);
    const std::int32_t c = static_cast<std::int32_t>(colour);
    const std::int32_t v = GetDrawSettings()->blend_value;
    const std::int32_t left = box.left;
    const std::int32_t top = box.top;
    // A box of no width or height draws one zero-length line at its top-left corner.
    if (box.left == box.right || box.top == box.bottom) {
        const LineRecord nothing{left, top, left, top, c, v};
        return DrawLineListSoft(&nothing, 1);
    }
    // right and bottom become the last pixel column and row. Example: box (10,10,15,13) gives 14
    // and 12, and the four sides run (10,10)-(14,10), (14,10)-(14,12), (14,12)-(10,12),
    // (10,12)-(10,10).
    const std::int32_t right = HoldToInt(box.right - 1LL);
    const std::int32_t bottom = HoldToInt(box.bottom - 1LL);
    if (left == right || top == bottom) {
        // The single line runs to box.bottom or box.right, one past the last pixel. Because a line
        // leaves out its end pixel, every pixel of the box is drawn.
        const LineRecord line = left == right ? LineRecord{left, top, left, box.bottom, c, v}
                                              : LineRecord{left, top, box.right, top, c, v};
        return DrawLineListSoft(&line, 1);
    }
    const LineRecord lines[4] = {{left, top, right, top, c, v},
                                 {right, top, right, bottom, c, v},
                                 {right, bottom, left, bottom, c, v},
                                 {left, bottom, left, top, c, v}};
    return DrawLineListSoft(lines, 4);
}

int GetDrawScreenGraphSoft(int x1, int y1, int x2, int y2, const GraphRecord* graph, int) {
    if (!IsScreenUp()) return -1;
    EndSceneD3D();
    const DrawSettingsBlock* settings = GetDrawSettings();
    // The rectangle must be at least 1 x 1, exactly the graph's size, and inside the target's
    // width and height.
    if (x2 - x1 < 1 || y2 - y1 < 1 || x2 - x1 != graph->width || y2 - y1 != graph->height || x1 < 0 || y1 < 0 ||
        x2 > settings->target_width || y2 > settings->target_height) {
        return -1;
    }
    const Surface2D* piece = GetSurface2DRecord(graph->pieces[0]);
    if (piece == nullptr) return -1;
    SurfaceData* data = GetSurfaceData(piece->surface_data);
    if (data == nullptr) return -1;
    const bool software_image = data->software && IsMemImgValid(&data->color_image);
    const RECT rect{x1, y1, x2, y2};
    if (IsSoftwareRendering()) {
        // In software rendering, only a graph held as a software image can receive the copy.
        if (!software_image) return -1;
        // When the target is the front screen, its image is read back first, so the copy takes the
        // front's current pixels.
        if (settings->draw_target == kDrawTargetFront) ReadBackFrontImage();
        MEMIMG* target = TargetImage();
        if (target == nullptr) return -1;
        return BltMemImgToMemImg(&data->color_image, target, &rect, piece->source_x, piece->source_y) < 0 ? -1 : 0;
    }
    // Outside software rendering, the DirectDraw-aware copy chooses among the surface and MEMIMG
    // combinations.
    return CopyDirectDrawScreenToGraph(rect, piece, data);
}
