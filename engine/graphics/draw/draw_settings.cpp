// The draw settings block: its reset, the draw-target choice with the target's size and
// 3-D defaults, the draw area clamped to the target, the blend, bright-colour and filter
// setters, and colour values in the screen format. Relies on the screen record, the
// draw-target selection and the engine core's window queries.
#include "engine/graphics/draw/draw_settings.h"

#include <cstring>

#include "engine/core/core.h"
#include "engine/core/core_shell_hooks.h"
#include "engine/d3d/d3d.h"
#include "engine/graphics/draw/draw_state_access.h"
#include "engine/graphics/draw/matrix_builders.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphs/graph_handles.h"
#include "engine/graphics/screen/screen_internal.h"
#include "engine/pixels/pixels.h"

namespace {

// ResetDrawSettings zeroes this block but carries over the restore callback, outline switch,
// half-size mode and graphics-off flag.
DrawSettingsBlock g_settings;

// An unreadable graph size gives 0 by 0 rather than leftover numbers.
void TargetSize(int target, int* width, int* height) {
    if (target == kDrawTargetFront || target == kDrawTargetBack) {
        ReadScreenSize(width, height);
    } else if (ReadGraphSize(target, width, height) != 0) {
        *width = 0;
        *height = 0;
    }
}

// Sets an identity world, a screen matrix centred on the target, and a camera on the target's
// centre looking along +z from d in front of it.
void SetTargetMatrices(int width, int height) {
    SetIdentityMatrix(g_settings.world);
    MakeOrthoMatrix(g_settings.screen, width / 2.0f, height / 2.0f, static_cast<float>(width),
                    static_cast<float>(height));
    // The height is halved in integers: 480 gives d = 240 × 1.7320509 ≈ 415.7, and 481 gives the
    // same; the near and far planes below follow d.
    const float d = static_cast<float>(height / 2) * 1.7320509f;
    const Vector3 eye{width * 0.5f, height * 0.5f, -d};
    const Vector3 at{width * 0.5f, height * 0.5f, -d + 1.0f};
    const Vector3 up{0.0f, 1.0f, 0.0f};
    MakeLookAtMatrix(g_settings.view, &eye, &at, &up);
    MakePerspectiveMatrix(g_settings.projection, 1.0471976f, d * 0.01f, d + 1000.0f, -1.0f);
}

// The colour format that colour values are made in.
const ColorFormat* ValueFormat() {
    ScreenState* screen = GetScreenState();
    // Under software rendering the format follows the mode depth asked for, 16 bits giving RGB565
    // and any other depth XRGB8888.
    if (IsSoftwareRenderChosen()) {
        int bits = 16;
        ReadScreenModeSize(nullptr, nullptr, &bits);
        return GetMemImgColorFormat(bits == 16 ? kMemImgRgb565 : kMemImgXrgb8888, 0, 0);
    }
    return &screen->color_format;
}

}  // namespace

DrawSettingsBlock* GetDrawSettings() { return &g_settings; }

int ResetDrawSettings() {
    InstallRendererHooks();
    // The carried fields are read before the memset; the old light is kept only so it can be
    // deleted below.
    const GraphRestoreCallback restore = g_settings.restore_callback;
    const std::int32_t outline = g_settings.outline_switch;
    const std::int32_t half_size = g_settings.half_size_mode;
    const std::int32_t graphics_off = g_settings.graphics_off;
    const std::int32_t old_light = g_settings.default_light;
    std::memset(&g_settings, 0, sizeof(g_settings));
    g_settings.restore_callback = restore;
    g_settings.outline_switch = outline;
    g_settings.half_size_mode = half_size;
    g_settings.graphics_off = graphics_off;
    g_settings.blend_graph = -1;
    g_settings.texture_address_mode = 3;
    g_settings.new_graph.texture_graphs = 1;
    g_settings.new_graph.alpha_test = 1;
    // SetBrightColorRGB skips unchanged values, so with the bytes at 0 the call below always
    // stores white.
    g_settings.bright[0] = g_settings.bright[1] = g_settings.bright[2] = 0;
    SetBrightColorRGB(255, 255, 255);
    g_settings.vertex_z = 0.2f;
    g_settings.depth_compare = 4;
    g_settings.mask_screen_use = 1;
    g_settings.mask_screen_active = 0;
    SetMaskScreenUse(1);
    // Starting from the back buffer makes the switch to the front one between two screen-sized
    // targets, so it keeps the zeroed area, which the call below widens to the whole target.
    g_settings.draw_target = kDrawTargetBack;
    ChooseDrawTarget(kDrawTargetFront);
    int width = 0;
    int height = 0;
    TargetSize(g_settings.draw_target, &width, &height);
    SetDrawClipArea(0, 0, width, height);
    // While a carried-over graphics_off is set, the calls above return at once; the flag is
    // cleared only after them.
    g_settings.graphics_off = 0;
    // The previous default light goes, so a reset never leaves one behind.
    DeleteLightHandle(old_light);
    g_settings.default_light = CreateDirectionalLight(1.0f, -1.0f, 1.0f);
    return 0;
}

int ChooseDrawTarget(int target) {
    if (!IsGraphManagerUp()) return -1;
    if (g_settings.graphics_off) return 0;
    if (!IsWindowActive()) GetShellHooks()->wait_while_inactive();
    const int mask_use = GetMaskScreenUse();
    // The mask screen stays off during the switch and is put back to its earlier use on every path
    // below.
    SetMaskScreenUse(0);
    const int old_target = g_settings.draw_target;
    int old_width = 0;
    int old_height = 0;
    // The old size decides below whether the current draw area is kept.
    TargetSize(old_target, &old_width, &old_height);
    g_settings.draw_target = target;
    ScreenState* screen = GetScreenState();
    // The client rectangle is taken only for the front buffer in window mode outside temp primary
    // mode, with hardware or 8-bit software rendering; every other case zeroes it.
    if (target == kDrawTargetFront && !screen->temp_primary_mode && GetSystemBlock()->settings.window_mode &&
        // The depth in force now, not the one asked for: during a mode change the two differ.
        !(IsSoftwareRenderChosen() && screen->current_depth != 8)) {
        GetShellHooks()->get_screen_client_rect(&g_settings.target_screen_rect);
    } else {
        g_settings.target_screen_rect = RECT{0, 0, 0, 0};
    }
    const bool three_d = IsDirect3DUp() != 0;
    const int three_d_result = three_d ? ChooseDrawTargetD3D(target) : 0;
    const int two_d_result = SelectDrawTarget(target, old_target);
    // With the device up, a texture graph is a target only as a render target (made
    // drawable). Any other texture, a picture loaded as one, is in no path's reach though
    // the 2-D side takes it, in one piece or in several. A graph the device cannot draw
    // into for being held in system memory or in a software image is still a target: the
    // software path draws into it.
    const GraphRecord* graph = target != kDrawTargetFront && target != kDrawTargetBack ? GetGraphRecord(target) : nullptr;
    // Only a texture graph the 2-D side accepted is refused here: one that is not a render target,
    // or one the 3-D side turned down.
    const bool three_d_refused = three_d && two_d_result == 0 && graph != nullptr && graph->creation.texture &&
                                 (graph->creation.drawable != 1 || three_d_result != 0);
    if (three_d_refused) {
        WriteLogText("３Ｄ描画では描画先にできないグラフィックです\n");
    }
    // Failures on both sides refuse the target only when their results share a bit, as two -1s do.
    if (three_d && ((three_d_result & two_d_result) != 0 || three_d_refused)) {
        // The target is refused: keep the old one.
        g_settings.draw_target = old_target;
        ChooseDrawTargetD3D(old_target);
        SelectDrawTarget(old_target, target);
        SetMaskScreenUse(mask_use);
        return -1;
    }
    if (!three_d && two_d_result != 0) {
        // The 2-D side refused the target (no such graph): keep the old one.
        g_settings.draw_target = old_target;
        SelectDrawTarget(old_target, target);
        SetMaskScreenUse(mask_use);
        return -1;
    }
    int width = 0;
    int height = 0;
    TargetSize(target, &width, &height);
    g_settings.target_width = width;
    g_settings.target_height = height;
    // A same-sized target keeps the current area, applied again for the new viewport: area (10,
    // 10, 100, 100) survives a 640 × 480 to 640 × 480 switch, while a 256 × 256 graph gets (0, 0,
    // 256, 256).
    if (width == old_width && height == old_height) {
        const RECT area = g_settings.draw_area;
        SetDrawClipArea(area.left, area.top, area.right, area.bottom);
    } else {
        SetDrawClipArea(0, 0, width, height);
    }
    SetTargetMatrices(width, height);
    SetMaskScreenUse(mask_use);
    return 0;
}

int SetDrawClipArea(int x1, int y1, int x2, int y2) {
    if (g_settings.graphics_off) return 0;
    // The raw request is kept before ordering, clamping or any front-buffer adjustment.
    g_settings.requested_area[0] = x1;
    g_settings.requested_area[1] = y1;
    g_settings.requested_area[2] = x2;
    g_settings.requested_area[3] = y2;
    int width = 0;
    int height = 0;
    const int target = g_settings.draw_target;
    const char* label = "Image Buffer";
    if (target == kDrawTargetFront) {
        label = "Front Buffer";
        RECT client{};
        if (GetSystemBlock()->settings.window_mode) {
            GetClientRect(GetMainWindowHandle(), &client);
        } else {
            GetShellHooks()->get_screen_client_rect(&client);
        }
        ReadScreenSize(&width, &height);
        // A client area that starts off the desktop's left or top edge moves x1 or y1 to the first
        // visible pixel and replaces the request: client.left -50 makes x1 50.
        if (client.left < 0) x1 = -client.left;
        if (client.top < 0) y1 = -client.top;
        int desktop_width = 0;
        int desktop_height = 0;
        GetDesktopScreenInfo(&desktop_width, &desktop_height, nullptr);
        // The width shrinks so the area stops at the desktop's right edge: client.left 1500, width
        // 640 and a 1920-wide desktop give 420.
        if (client.left + width >= desktop_width) width = desktop_width - client.left;
        if (client.top + height >= desktop_height) height = desktop_height - client.top;
    } else if (target == kDrawTargetBack) {
        label = "Back Buffer";
        ReadScreenSize(&width, &height);
    } else if (ReadGraphSize(target, &width, &height) != 0) {
        return 0;
    }
    // (700, 5, -20, 50) on a 640-wide target is put in order and clamped to left 0 and right 640.
    const RECT ordered = OrderedRect(x1, y1, x2, y2);
    x1 = ClampInt(ordered.left, 0, width);
    x2 = ClampInt(ordered.right, 0, width);
    y1 = ClampInt(ordered.top, 0, height);
    y2 = ClampInt(ordered.bottom, 0, height);
    g_settings.draw_area = RECT{x1, y1, x2, y2};
    g_settings.draw_area_float[0] = static_cast<float>(x1);
    g_settings.draw_area_float[1] = static_cast<float>(y1);
    g_settings.draw_area_float[2] = static_cast<float>(x2);
    g_settings.draw_area_float[3] = static_cast<float>(y2);
    // An empty area sets no viewport and sends no state change, so the last viewport stays in
    // force.
    g_settings.empty_area = x1 == x2 || y1 == y2 ? 1 : 0;
    if (g_settings.empty_area) return 0;
    if (IsDirect3DUp() && SetViewportFromRect(&g_settings.draw_area, g_settings) < 0) {
        WriteLogFormat("ビューポートの設定に失敗しました %s", label);
    }
    NotifyDirect3DStateChange();
    return 0;
}

int SetBlendModeAndValue(int mode, int value) {
    if (g_settings.graphics_off) return 0;
    // The stored value is the clamped one, so repeating 300 is not seen as unchanged and redoes
    // the update.
    if (mode == g_settings.blend_mode && value == g_settings.blend_value) return 0;
    if (!IsWindowActive()) GetShellHooks()->wait_while_inactive();
    g_settings.blend_mode = mode;
    g_settings.blend_value = ClampInt(value, 0, 255);
    UpdateVertexDiffuseColor(g_settings);
    return 0;
}

int SetBlendSourceGraph(int graph, int border_value, int border_range) {
    if (g_settings.graphics_off) return 0;
    if (graph == g_settings.blend_graph && border_value == g_settings.blend_border_value &&
        border_range == g_settings.blend_border_range) {
        return 0;
    }
    // An invalid handle returns -1 before any field changes; -1 itself clears the source.
    if (graph != -1 && !IsGraphHandleValid(graph)) return -1;
    g_settings.blend_graph = graph;
    if (!IsWindowActive()) GetShellHooks()->wait_while_inactive();
    g_settings.blend_border_value = ClampInt(border_value, 0, 255);
    g_settings.blend_border_range = ClampInt(border_range, 0, 255);
    if (IsDirect3DUp()) {
        SetBlendGraphD3D(graph != -1 ? GetGraphRecord(graph) : nullptr, g_settings.blend_border_value,
                         g_settings.blend_border_range);
    }
    // The weight table is rebuilt whether or not the device is up.
    BuildBlendGraphWeightTable(g_settings.blend_border_value, g_settings.blend_border_range);
    return 0;
}

int SetBrightColorRGB(int red, int green, int blue) {
    // Bytes 0, 1 and 2 hold blue, green and red; the raw arguments are compared with the clamped
    // bytes, so an out-of-range colour updates on every call.
    if (g_settings.bright[2] == red && g_settings.bright[1] == green && g_settings.bright[0] == blue) return 0;
    g_settings.bright[2] = static_cast<std::uint8_t>(ClampInt(red, 0, 255));
    g_settings.bright[1] = static_cast<std::uint8_t>(ClampInt(green, 0, 255));
    g_settings.bright[0] = static_cast<std::uint8_t>(ClampInt(blue, 0, 255));
    if (IsDirect3DUp()) UpdateVertexDiffuseColor(g_settings);
    return 0;
}

int SetBrightColorPacked(std::uint32_t color) {
    // 0x80FF8040 gives blue 0x40, green 0x80 and red 0xFF, with the top byte dropped; there is no
    // change check, and the diffuse colour always updates.
    const std::uint32_t value = color & 0x00FFFFFFu;
    g_settings.bright[0] = static_cast<std::uint8_t>(value);
    g_settings.bright[1] = static_cast<std::uint8_t>(value >> 8);
    g_settings.bright[2] = static_cast<std::uint8_t>(value >> 16);
    g_settings.bright[3] = 0;
    UpdateVertexDiffuseColor(g_settings);
    return 0;
}

int SetDrawFilterMode(int mode) {
    if (g_settings.graphics_off || mode == g_settings.filter_mode) return 0;
    g_settings.filter_mode = mode;
    if (IsDirect3DUp()) SetDrawModeD3D(mode);
    return 0;
}

int SetUseTextureGraphs(int flag) {
    // Before the DirectDraw object exists, flag 0 also asks for software rendering and any other
    // flag withdraws that request.
    if (GetDirectDrawObject() == nullptr) SetSoftwareModeRequest(flag == 0 ? 1 : 0);
    g_settings.new_graph.texture_graphs = flag;
    return 0;
}

int GetUseTextureGraphs() {
    // Gives 1 only for a flag of exactly 1, with the device up and present and software rendering
    // not chosen.
    return g_settings.new_graph.texture_graphs == 1 && IsDirect3DUp() && !IsSoftwareRenderChosen() &&
                   GetCurrentD3DDevice() != nullptr
               ? 1
               : 0;
}

int ReadScreenModeSize(int* width, int* height, int* bits) {
    ScreenState* screen = GetScreenState();
    // Zero fields read as 640, 480 and 16; width and height may be null, but bits may not.
    if (width != nullptr) *width = screen->width != 0 ? screen->width : 640;
    if (height != nullptr) *height = screen->height != 0 ? screen->height : 480;
    *bits = screen->requested_depth != 0 ? screen->requested_depth : 16;
    return 0;
}

std::uint32_t MakeColorValue(int red, int green, int blue) {
    ScreenState* screen = GetScreenState();
    // An 8-bit screen gets the index of the nearest palette entry by squared distance; ties keep
    // the lowest index, and the start value is above the largest distance, 195075.
    if (screen->current_depth == 8) {
        std::uint32_t best = 0;
        int best_distance = 0xFFFFFF;
        for (int i = 0; i < 256; ++i) {
            const int dr = screen->palette_entries[i].peRed - red;
            const int dg = screen->palette_entries[i].peGreen - green;
            const int db = screen->palette_entries[i].peBlue - blue;
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < best_distance) {
                best_distance = distance;
                best = static_cast<std::uint32_t>(i);
            }
        }
        return best;
    }
    const ColorFormat* format = ValueFormat();
    // Each 8-bit component is shifted to its field width and then into place: RGB565 red 255 gives
    // 31 << 11 = 0xF800.
    auto channel = [](int c, int width, int shift) {
        if (width == 0) return 0u;
        const std::uint32_t v = static_cast<std::uint32_t>(c & 0xFF);
        return (width >= 8 ? v << (width - 8) : v >> (8 - width)) << shift;
    };
    // The fields do not overlap, so adding acts as or; (255, 128, 0) in RGB565 gives 0xFC00 plus
    // the unused mask.
    return channel(red, format->red_width, format->red_shift) + channel(green, format->green_width, format->green_shift) +
           channel(blue, format->blue_width, format->blue_shift) + format->unused_mask;
}

int SplitColorValue(std::uint32_t color, int* red, int* green, int* blue) {
    ScreenState* screen = GetScreenState();
    if (screen->current_depth == 8) {
        if (color > 255) return -1;
        *red = screen->palette_entries[color].peRed;
        *green = screen->palette_entries[color].peGreen;
        *blue = screen->palette_entries[color].peBlue;
        return 0;
    }
    const ColorFormat* format = &screen->color_format;
    int mode_bits = 16;
    ReadScreenModeSize(nullptr, nullptr, &mode_bits);
    // Software rendering uses the memory-image format only while the current depth differs from
    // the mode depth.
    if (IsSoftwareRenderChosen() && screen->current_depth != mode_bits) {
        format = GetMemImgColorFormat(mode_bits == 16 ? kMemImgRgb565 : kMemImgXrgb8888, 0, 0);
    }
    // Each field is scaled back by its full-scale value: RGB565 green 32 gives 32 × 255 / 63 =
    // 129.
    auto channel = [color](std::uint32_t mask, int shift, int width) {
        if (width == 0) return 0;
        const std::uint32_t top = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
        return static_cast<int>(((color & mask) >> shift) * 255u / top);
    };
    *red = channel(format->red_mask, format->red_shift, format->red_width);
    *green = channel(format->green_mask, format->green_shift, format->green_width);
    *blue = channel(format->blue_mask, format->blue_shift, format->blue_width);
    return 0;
}
