// Bringing the screen up, changing its size, depth and refresh rate, and taking it down:
// the DirectDraw object and clipper, the order in which the screen's pieces are made and
// released, the fall-back to software rendering with GDI output, and the fall-backs of a
// refused display mode. Relies on the display-mode steps, the output surfaces, the draw
// settings and the engine core's window, log and fatal exit.
#include <cstring>

#include "engine/core/core.h"
#include "engine/core/core_shell_hooks.h"
#include "engine/d3d/d3d.h"
#include "engine/graphics/draw/draw_settings.h"
#include "engine/graphics/draw/draw_state_access.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphs/graph_handles.h"
#include "engine/graphics/graphs/surface_2d.h"
#include "engine/graphics/screen/screen_internal.h"
#include "engine/pixels/pixels.h"
#include "platform/kernel.h"
#include "platform/keyboard_state.h"

namespace {

// Overlay probe: the first format of the overlay table in which a 16 x 16 overlay
// surface can be made in video memory. The older interface that the display answers is
// the DirectDraw object itself, so its capabilities are read through IDirectDraw7.
void ProbeOverlayFormat(ScreenState* screen) {
    screen->overlay_index = -1;
    if (GetSystemBlock()->os_code == kOsCodeVista) return;
    void* answered = nullptr;
    if (FAILED(screen->direct_draw->QueryInterface(IID_IDirectDraw, &answered))) return;
    auto* older = static_cast<IDirectDraw7*>(answered);
    std::memset(screen->caps, 0, sizeof(screen->caps));
    DDCAPS caps{};
    caps.dwSize = sizeof(caps);
    if (SUCCEEDED(older->GetCaps(&caps, nullptr))) {
        std::memcpy(screen->caps, &caps, sizeof(screen->caps));
    }
    const bool no_stretch = caps.dwMinOverlayStretch >= 1000 && caps.dwMaxOverlayStretch >= 2000;
    for (int index = 0; !no_stretch && index < 4; ++index) {
        DDSURFACEDESC2 description{};
        description.dwSize = sizeof(description);
        description.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        description.dwWidth = 16;
        description.dwHeight = 16;
        description.ddsCaps.dwCaps = DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY;
        description.ddpfPixelFormat = *OverlayFormatAt(index);
        IDirectDrawSurface7* test = nullptr;
        if (FAILED(screen->direct_draw->CreateSurface(&description, &test, nullptr))) continue;
        DDSCAPS2 made{};
        test->GetCaps(&made);
        test->Release();
        if ((made.dwCaps & DDSCAPS_SYSTEMMEMORY) != 0) continue;
        screen->overlay_index = index;
        break;
    }
    static const char* const kNames[4] = {" UYVY", " YUY2", " 16-bit RGB 5:5:5 ", " 16-bit RGB 5:6:5 "};
    if (screen->overlay_index >= 0) {
        WriteLogFormat("オーバーレイサーフェスを使用します　　　%s", kNames[screen->overlay_index]);
    } else {
        WriteLogText("オーバーレイサーフェスは使用しません\n");
    }
    older->Release();
}

}  // namespace

// Brings the screen up in two tries at most. A failed first try with hardware rendering switches
// to software rendering, which also turns on GDI output, and tries again. Any other failure is
// fatal. InitializeDirectDraw releases everything before it returns -1, so the DirectDraw object
// is null again by the second try and SetHardwareRendering makes no mode change of its own.
int StartScreen(HWND window) {
    InstallRendererHooks();
    ScreenState* screen = GetScreenState();
    screen->window = window;
    if (InitializeDirectDraw() == 0) {
        screen->graphics_initialised = 1;
        return 0;
    }
    if (!IsSoftwareRenderChosen()) {
        WriteLogText("ソフトウエアレンダリングモードに変更します\n");
        SetHardwareRendering(0);
        if (InitializeDirectDraw() == 0) {
            screen->graphics_initialised = 1;
            return 0;
        }
    }
    FatalErrorExit("DirectDraw の初期化に失敗しました");
}

// The output a start chose (software rendering shown through the window, by request or as
// the fall-back) ends with the screen: after the end the screen is down, and its fonts and
// flips refused, as before the first start; the next start chooses again from the request.
// So does what the start found out about the display: the mode goes back to the one asked
// for (the start's defaults, its fall-backs and the depth the display was in are dropped),
// and the depth in force and the colour format read from the display are unknown again, so
// that colour values are made as before the first start and the next start asks for what
// the first asked for.
int EndScreen() {
    // Runs while gdi_output still holds the start's choice, because TerminateDirectDraw picks its
    // release path and the desktop-mode restore from that flag. Clearing the flags first would
    // take the DirectDraw path for a GDI start.
    TerminateDirectDraw();
    ScreenState* screen = GetScreenState();
    screen->graphics_initialised = 0;
    screen->gdi_output = 0;
    screen->software_render = 0;
    screen->width = screen->asked_width;
    screen->height = screen->asked_height;
    screen->requested_depth = screen->asked_depth;
    screen->refresh_rate = screen->asked_refresh_rate;
    screen->current_depth = 0;
    screen->pixel_format = DDPIXELFORMAT{};
    screen->color_format = ColorFormat{};
    screen->format_index = 0;
    return 0;
}

int InitializeDirectDraw() {
    ScreenState* screen = GetScreenState();
    // A second start while an object exists is refused with -1 and changes nothing.
    if (screen->direct_draw != nullptr) return -1;
    WriteLogText("DirectDraw 関連の初期化を行います\n");
    IncreaseLogIndent();
    screen->chosen_device_valid = 0;
    // GDI output keeps new graphs out of textures and video memory and forces software rendering.
    // The DirectDraw object is still null here, so SetHardwareRendering only sets flags and does
    // not change the mode.
    if (screen->gdi_output) {
        GetDrawSettings()->new_graph.texture_graphs = 0;
        GetDrawSettings()->new_graph.video_memory_graphs = 0;
        SetHardwareRendering(0);
    }
    if (CreateDirectDrawObject(&screen->direct_draw) == -1) FatalErrorExit("DirectDrawオブジェクトの作成に失敗しました");
    // The window clipper is made only for DirectDraw output; GDI output never binds one.
    if (!screen->gdi_output &&
        CreateWindowClipper(screen->direct_draw, &screen->clipper, screen->window) == -1) {
        FatalErrorExit("DirectDrawClipperオブジェクトの作成時にエラーが発生しました");
    }
    // A size or depth of 0 means unset and becomes 640 x 480 x 16 before the first mode set.
    if (screen->width == 0) screen->width = 640;
    if (screen->height == 0) screen->height = 480;
    if (screen->requested_depth == 0) screen->requested_depth = 16;
    screen->current_depth = screen->requested_depth;
    // All -1 keeps the values just set, and force 1 makes the change run even though nothing
    // differs. directdraw_initialised is still 0, so ChangeScreenMode takes the first-start path.
    if (ChangeScreenMode(-1, -1, -1, 1, -1) < 0) {
        DecreaseLogIndent();
        TerminateDirectDraw();
        return -1;
    }
    // Without a window region, the back buffer is cleared once and drawing is left aimed at the
    // front buffer.
    if (!IsWindowRegionSet()) {
        ChooseDrawTarget(kDrawTargetBack);
        ClearDrawTarget();
        ChooseDrawTarget(kDrawTargetFront);
    }
    screen->directdraw_ready = 1;
    ProbeOverlayFormat(screen);
    DecreaseLogIndent();
    WriteLogText("DirectDraw 関連の初期化は正常に終了しました\n");
    BuildBlendTables();
    // Set last: ChangeScreenMode keeps the transparent colour across a change only once this is 1,
    // so the first start's mode set leaves it as it is.
    screen->directdraw_initialised = 1;
    return 0;
}

int CreateDirectDrawObject(IDirectDraw7** object) {
    ScreenState* screen = GetScreenState();
    SystemBlock* system = GetSystemBlock();
    WriteLogText("DirectDraw オブジェクトの取得を行います....  ");
    IDirectDraw7* created = nullptr;
    if (FAILED(CoCreateInstance(CLSID_DirectDraw7, nullptr, CLSCTX_ALL, IID_IDirectDraw7,
                                reinterpret_cast<void**>(&created)))) {
        WriteLogText("オブジェクトの取得に失敗しました\n");
        return -1;
    }
    WriteLogText("成功\n");
    WriteLogText("引き続き初期化処理... ");
    // A device chosen from the enumeration wins; otherwise the stored device GUID is passed to
    // Initialize as it is.
    GUID* device = screen->chosen_device_valid ? &screen->chosen_device.guid : screen->device_guid;
    // On failure the new object is released and *object is left untouched.
    if (FAILED(created->Initialize(device))) {
        WriteLogText("DirectDrawオブジェクトの初期化に失敗しました\n");
        created->Release();
        return -1;
    }
    WriteLogText("初期化に成功しました\n");
    // With a chosen device, the log and the window's memory figures come from the stored device
    // record, and free memory reads as 0.
    if (screen->chosen_device_valid) {
        IncreaseLogIndent();
        WriteLogFormat("ビデオカードドライバ:%s ", screen->chosen_device.driver_name);
        WriteLogFormat("ドライバ記述:%s ", screen->chosen_device.description);
        WriteLogFormat("３Ｄ機能の有無:%s ", screen->chosen_device.has_3d ? "あり" : "なし");
        WriteLogFormat("ビデオメモリ総量:%.2fMB ", screen->chosen_device.total_video_memory * (1.0 / 1048576));
        DecreaseLogIndent();
        system->window.memory_free = 0;
        system->window.memory_total = screen->chosen_device.total_video_memory;
    } else {
        WriteLogText("ビデオカードの情報\n");
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        // Holding Shift during start-up reads the driver identifier and the real video memory. The
        // 64-bit driver version splits into four 16-bit fields from the top: 0x0006000E000A0000
        // logs as 6.14.10.0.
        if ((keys[VK_SHIFT] & 0x80) != 0) {
            DDDEVICEIDENTIFIER2 identifier{};
            created->GetDeviceIdentifier(&identifier, 0);
            const std::uint64_t version = static_cast<std::uint64_t>(identifier.liDriverVersion.QuadPart);
            WriteLogFormat("ビデオカードドライバ:%s バージョン:%u.%u.%u.%u ", identifier.szDriver,
                           static_cast<unsigned>((version >> 48) & 0xFFFF), static_cast<unsigned>((version >> 32) & 0xFFFF),
                           static_cast<unsigned>((version >> 16) & 0xFFFF), static_cast<unsigned>(version & 0xFFFF));
            WriteLogFormat("ドライバ記述:%s \n", identifier.szDescription);
            DDSCAPS2 caps{DDSCAPS_VIDEOMEMORY, 0, 0, 0};
            DWORD total = 0;
            DWORD free = 0;
            created->GetAvailableVidMem(&caps, &total, &free);
            WriteLogFormat("ビデオメモリ総量:%.2fMB ビデオメモリ空き容量:%.2fMB", total * (1.0 / 1048576),
                           free * (1.0 / 1048576));
            system->window.memory_free = free;
            system->window.memory_total = total;
        } else {
            // Without Shift, a fixed total and a free amount of 0 are reported instead of queried.
            system->window.memory_free = 0;
            system->window.memory_total = 0x1000000;
        }
    }
    // The result of the normal cooperative level is not checked. On success the caller owns the
    // one reference placed in *object.
    created->SetCooperativeLevel(GetMainWindowHandle(), DDSCL_NORMAL);
    *object = created;
    return 0;
}

int CreateWindowClipper(IDirectDraw7* object, IDirectDrawClipper** clipper, HWND window) {
    IDirectDrawClipper* created = nullptr;
    // A failed SetHWnd releases the clipper already made, and *clipper is written only on success.
    if (FAILED(object->CreateClipper(0, &created, nullptr)) || FAILED(created->SetHWnd(0, window))) {
        if (created != nullptr) created->Release();
        WriteLogText("ＤｉｒｅｃｔＤｒａｗＣｌｉｐｐｅｒオブジェクトの作成に失敗しました\n");
        return -1;
    }
    *clipper = created;
    return 0;
}

namespace {

// The first display mode of a start-up: window style, desktop, display mode, with the
// fall-backs to the old mode and to 640 x 480 x 16. 0, -2 or fatal.
int FirstModeSet(int old_width, int old_height, int old_depth, int old_refresh) {
    ScreenState* screen = GetScreenState();
    SystemBlock* system = GetSystemBlock();
    const int window_mode = system->settings.window_mode;
    // result becomes kScreenModeFellBack only when the final 640 x 480 x 16 attempt is reached.
    int result = 0;
    // Fullscreen applies the window style before the first attempt, and windowed mode applies it
    // only before the last one.
    if (!window_mode) GetShellHooks()->apply_window_style_for_mode();
    int desktop_width = 0;
    int desktop_height = 0;
    int desktop_bits = 0;
    GetDesktopScreenInfo(&desktop_width, &desktop_height, &desktop_bits);
    // Each attempt first fills any zero size or depth with 640 x 480 x 16. The refresh rate is not
    // part of the call.
    auto attempt = [&]() {
        if (screen->width == 0) screen->width = 640;
        if (screen->height == 0) screen->height = 480;
        if (screen->requested_depth == 0) screen->requested_depth = 16;
        return SetScreenDisplayMode(screen->direct_draw, desktop_width, desktop_height, screen->width, screen->height,
                                    screen->requested_depth, &screen->current_depth,
                                    &screen->cooperative_flags, window_mode, &screen->display_mode_changed,
                                    screen->window);
    };
    if (attempt() != -1) return 0;
    // Compared after the first attempt. If the old mode equals the refused one and had no refresh
    // rate, retrying it is skipped and control goes straight to 640 x 480 x 16.
    const bool differs = old_width != screen->width || old_height != screen->height ||
                         old_depth != screen->requested_depth || old_refresh != 0;
    screen->width = old_width;
    screen->height = old_height;
    screen->requested_depth = old_depth;
    screen->refresh_rate = old_refresh;
    if (!window_mode) GetShellHooks()->apply_window_style_for_mode();
    if (differs && attempt() != -1) return 0;
    screen->width = 640;
    screen->height = 480;
    screen->requested_depth = 16;
    screen->refresh_rate = 0;
    result = kScreenModeFellBack;
    if (window_mode) GetShellHooks()->apply_window_style_for_mode();
    // A refusal of 640 x 480 x 16 as well ends the program, so the function returns only 0 or
    // kScreenModeFellBack.
    if (attempt() == -1) FatalErrorExit("予期せぬ画面モード変更不能現象が起きました\n");
    return result;
}

// A later mode change: a fresh DirectDraw object (or GDI display settings) in the new
// mode, with the same fall-backs. 0, -2 or fatal.
int LaterModeSet(int old_width, int old_height, int old_depth) {
    ScreenState* screen = GetScreenState();
    const int window_mode = GetSystemBlock()->settings.window_mode;
    // 2D surfaces belong to the DirectDraw object that is about to be replaced, so they go first.
    ReleaseAllSurface2D();
    int result = 0;
    // A multithreaded screen keeps DDSCL_MULTITHREADED on the new object's cooperative level.
    const DWORD extra = screen->multithreaded ? DDSCL_MULTITHREADED : 0u;
    if (!screen->gdi_output) {
        WriteLogText("ＤｉｒｅｃｔＤｒａｗオブジェクトを解放します\n");
        screen->direct_draw->SetCooperativeLevel(screen->window, DDSCL_NORMAL);
        screen->direct_draw->Release();
        screen->direct_draw = nullptr;
        WriteLogText("ＤｉｒｅｃｔＤｒａｗオブジェクトを解放しました\n");
        if (CreateDirectDrawObject(&screen->direct_draw) == -1) {
            FatalErrorExit("DirectDrawオブジェクトの作成に失敗しました");
        }
        // Windowed mode uses the normal level, fullscreen uses the exclusive fullscreen level.
        const DWORD level = (window_mode ? DDSCL_NORMAL : (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN)) | extra;
        const HRESULT set = screen->direct_draw->SetCooperativeLevel(screen->window, level);
        // In fullscreen, three errors saying the window already holds exclusive mode or is already
        // bound are accepted. Any other failure is fatal.
        if (FAILED(set) && !(!window_mode && (set == DDERR_EXCLUSIVEMODEALREADYSET || set == DDERR_HWNDALREADYSET ||
                                              set == DDERR_HWNDSUBCLASSED))) {
            FatalErrorExit("DirectDrawの協調レベルの設定に失敗しました、ソフトを終了します");
        }
        screen->cooperative_flags = level;
        screen->display_mode_changed = 0;
        if (!window_mode) {
            WriteLogText("画面解像度を変更します... ");
            auto set_mode = [&](int w, int h, int b, int r) {
                return SUCCEEDED(screen->direct_draw->SetDisplayMode(static_cast<DWORD>(w), static_cast<DWORD>(h),
                                                                     static_cast<DWORD>(b), static_cast<DWORD>(r), 0));
            };
            // Fullscreen tries four modes in turn: the asked mode with its refresh rate, the same
            // at the default rate, the old mode, then 640 x 480 x 16. Each fall-back writes its
            // values back into the screen state, so the state always names the mode that was set.
            bool done = set_mode(screen->width, screen->height, screen->requested_depth, screen->refresh_rate);
            if (!done) {
                screen->refresh_rate = 0;
                done = set_mode(screen->width, screen->height, screen->requested_depth, 0);
            }
            if (!done) {
                screen->width = old_width;
                screen->height = old_height;
                screen->requested_depth = old_depth;
                done = set_mode(old_width, old_height, old_depth, 0);
            }
            if (!done) {
                screen->width = 640;
                screen->height = 480;
                screen->requested_depth = 16;
                result = kScreenModeFellBack;
                done = set_mode(640, 480, 16, 0);
            }
            if (!done) FatalErrorExit("予期せぬ画面モード変更不能現象が起きました2\n");
            screen->display_mode_changed = 1;
            screen->current_depth = screen->requested_depth;
            WriteLogText("成功しました\n");
        }
    } else if (window_mode) {
        // GDI output in a window gives the display back its registry mode.
        ChangeDisplaySettingsA(nullptr, 0);
        screen->display_mode_changed = 0;
    } else {
        auto set_mode = [&](int w, int h, int b, int r, DWORD flags) {
            DEVMODEA mode{};
            mode.dmSize = sizeof(mode);
            mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
            mode.dmBitsPerPel = static_cast<DWORD>(b);
            mode.dmPelsWidth = static_cast<DWORD>(w);
            mode.dmPelsHeight = static_cast<DWORD>(h);
            // A refresh rate of 0 leaves the frequency field out, so the display keeps its own
            // rate.
            if (r != 0) {
                mode.dmFields |= DM_DISPLAYFREQUENCY;
                mode.dmDisplayFrequency = static_cast<DWORD>(r);
            }
            return ChangeDisplaySettingsA(&mode, flags) == DISP_CHANGE_SUCCESSFUL;
        };
        WriteLogText("画面解像度を変更します... ");
        // Only the first attempt passes CDS_FULLSCREEN; the three fall-backs pass no flags.
        bool done = set_mode(screen->width, screen->height, screen->requested_depth, screen->refresh_rate,
                             CDS_FULLSCREEN);
        if (!done) {
            screen->refresh_rate = 0;
            done = set_mode(screen->width, screen->height, screen->requested_depth, 0, 0);
        }
        if (!done) {
            screen->width = old_width;
            screen->height = old_height;
            screen->requested_depth = old_depth;
            done = set_mode(old_width, old_height, old_depth, 0, 0);
        }
        if (!done) {
            screen->width = 640;
            screen->height = 480;
            screen->requested_depth = 16;
            result = kScreenModeFellBack;
            done = set_mode(640, 480, 16, 0, 0);
        }
        if (!done) FatalErrorExit("予期せぬ画面モード変更不能現象が起きました2\n");
        screen->display_mode_changed = 1;
        screen->current_depth = screen->requested_depth;
        WriteLogText("成功しました\n");
    }
    return result;
}

}  // namespace

int ChangeScreenMode(int width, int height, int bits, int force, int refresh_rate) {
    ScreenState* screen = GetScreenState();
    SystemBlock* system = GetSystemBlock();
    DrawSettingsBlock* settings = GetDrawSettings();
    const std::uint32_t kept_key = settings->transparent_color;
    // Before the first start finishes, the transparent colour is left as the mode change leaves
    // it.
    const bool keep_key = screen->directdraw_initialised != 0;
    // Only explicit arguments become the asked values that EndScreen returns to, and -1 keeps the
    // current value. Passing only a width, for example, records that width and keeps the asked
    // height.
    if (width != -1) screen->asked_width = width;
    if (height != -1) screen->asked_height = height;
    if (bits != -1) screen->asked_depth = bits;
    if (refresh_rate != -1) screen->asked_refresh_rate = refresh_rate;
    if (width == -1) width = screen->width;
    if (height == -1) height = screen->height;
    if (bits == -1) bits = screen->requested_depth;
    if (refresh_rate == -1) refresh_rate = screen->refresh_rate;
    // A request equal to the mode in force, without force, returns 0 at once with nothing rebuilt.
    if (width == screen->width && height == screen->height && bits == screen->requested_depth &&
        refresh_rate == screen->refresh_rate && force == 0) {
        return 0;
    }
    WriteLogText("画面モード変更処理を開始します\n");
    IncreaseLogIndent();
    // The default font's size and thickness outlive the change.
    int font_size = -1;
    int font_thickness = -1;
    // Read before the graphics are torn down and set back after they are rebuilt, so the default
    // font keeps its size and thickness.
    const bool keep_font = GetGraphicsFontHooks()->read_default_font_size(&font_size, &font_thickness) == 0;
    const int old_width = screen->width;
    const int old_height = screen->height;
    const int old_depth = screen->requested_depth;
    const int old_refresh = screen->refresh_rate;
    screen->width = width;
    screen->height = height;
    screen->requested_depth = bits;
    screen->refresh_rate = refresh_rate;
    // Before the system starts, or with DirectDraw output and no object yet, only the new values
    // are stored. The next start applies them.
    if ((!system->initialising && !system->initialised) || (!screen->gdi_output && screen->direct_draw == nullptr)) {
        DecreaseLogIndent();
        return 0;
    }
    screen->gdi_visible_effective = -1;
    // Display drivers need a moment between two mode changes.
    const DWORD now = timeGetTime();
    // A change less than 2000 ms after the last one waits until 2060 ms have passed since it. A
    // change 500 ms after the last waits about 1560 ms more, and a later one only sleeps 60 ms.
    // The unsigned subtraction keeps working when the millisecond clock wraps.
    if (screen->mode_changed_once && now - screen->last_mode_change < 2000) {
        while (timeGetTime() - screen->last_mode_change < 2060) Sleep(1);
    } else {
        Sleep(60);
    }
    screen->last_mode_change = timeGetTime();
    screen->mode_changed_once = 1;

    // Everything made in the old mode is released, graphs first, before the display mode or the
    // DirectDraw object changes.
    DeleteAllGraphs();
    TerminateGraphics();
    TerminateDirect3D();
    if (screen->palette != nullptr) {
        screen->palette->Release();
        screen->palette = nullptr;
    }
    ReleaseOutputSurfaces();

    int result;
    // The first start goes through FirstModeSet. Every later change rebuilds the DirectDraw object
    // through LaterModeSet.
    if (!screen->directdraw_initialised) {
        result = FirstModeSet(old_width, old_height, old_depth, old_refresh);
    } else {
        result = LaterModeSet(old_width, old_height, old_depth);
    }
    // The colour format is read from the mode actually set, which may be a fall-back rather than
    // the one asked for.
    SetupScreenColorFormat();
    if (system->settings.window_mode || screen->gdi_output) GetShellHooks()->apply_window_style_for_mode();
    // A failure here returns -1 with graphs, Direct3D and surfaces already released, and the
    // screen stays without output.
    if (CreateOutputSurfaces() < 0) {
        DecreaseLogIndent();
        WriteLogText("DirectDrawSurface の初期化に失敗しました\n");
        return -1;
    }
    // Direct3D is brought up only when DirectDraw output and hardware rendering are both in force.
    // A failure also releases the surfaces just made.
    if (!screen->gdi_output && !screen->software_mode_request && !IsSoftwareRenderChosen()) {
        if (InitializeDirect3D(*GetDrawSettings()) < 0) {
            DecreaseLogIndent();
            ReleaseOutputSurfaces();
            return -1;
        }
    }
    InitializeGraphics();
    if (keep_font) GetGraphicsFontHooks()->set_default_font_size(font_size, font_thickness);
    GetGraphicsFontHooks()->start_screen_log();
    CreateScreenPalette();
    // The copy-method test runs only for hardware rendering. CopySurfaceRect uses its result when
    // called with method -1.
    if (!IsSoftwareRendering()) RunCopyMethodTest();
    MeasureFrameTime();
    if (keep_key) settings->transparent_color = kept_key;
    DecreaseLogIndent();
    WriteLogText("画面モード変更処理は正常に終了しました\n");
    GetShellHooks()->pump_messages();
    // The flip count starts again after every completed change. The return value is 0, or
    // kScreenModeFellBack when the 640 x 480 x 16 fall-back was used.
    ResetFlipCount();
    return result;
}

int SetHardwareRendering(int flag) {
    ScreenState* screen = GetScreenState();
    // Once GDI output is on, hardware rendering cannot be turned back on. Only EndScreen clears
    // gdi_output.
    if (screen->gdi_output) flag = 0;
    if (flag == 0) {
        GetDrawSettings()->new_graph.texture_graphs = 0;
        GetDrawSettings()->new_graph.video_memory_graphs = 0;
        // Software rendering always means GDI output from here on.
        screen->gdi_output = 1;
    }
    screen->software_render = flag == 0 ? 1 : 0;
    // With a live DirectDraw object, the switch takes effect through a forced mode change. A front
    // or back draw target is chosen again afterwards. A graph target is not, because every graph
    // was deleted.
    if (screen->direct_draw != nullptr) {
        const int kept = GetDrawTarget();
        DeleteAllGraphs();
        ChangeScreenMode(-1, -1, -1, 1, -1);
        if (kept == kDrawTargetFront || kept == kDrawTargetBack) ChooseDrawTarget(kept);
    }
    return 0;
}

int SetTempPrimaryMode(int flag) {
    ScreenState* screen = GetScreenState();
    // Only before DirectDraw exists; later calls are ignored and still return 0.
    if (screen->direct_draw == nullptr) screen->temp_primary_mode = flag;
    return 0;
}

int TerminateDirectDraw() {
    ScreenState* screen = GetScreenState();
    // The timer goes first so its callback cannot copy between surfaces that are being released.
    KillFrontCopyTimer();
    // Without GDI output or an object, nothing was started and nothing is logged.
    if (!screen->gdi_output && screen->direct_draw == nullptr) return 0;
    WriteLogText("DirectDraw 関連の終了処理をおこないます\n");
    IncreaseLogIndent();
    // Only DirectDraw output owns a palette, a clipper and Direct3D, so the GDI path releases
    // graphics, 2D surfaces and output surfaces alone.
    if (!screen->gdi_output) {
        if (screen->palette != nullptr) {
            screen->palette->Release();
            screen->palette = nullptr;
        }
        TerminateGraphics();
        ReleaseAllSurface2D();
        TerminateDirect3D();
        ReleaseOutputSurfaces();
        ReleaseClipper();
    } else {
        TerminateGraphics();
        ReleaseAllSurface2D();
        ReleaseOutputSurfaces();
    }
    WriteLogText("ＤｉｒｅｃｔＤｒａｗオブジェクトを解放します\n");
    if (screen->direct_draw != nullptr) {
        screen->direct_draw->Release();
        screen->direct_draw = nullptr;
    }
    WriteLogText("ＤｉｒｅｃｔＤｒａｗオブジェクトを解放しました\n");
    // Only GDI output restores the desktop display mode here.
    if (screen->gdi_output) RestoreDesktopDisplayMode();
    DecreaseLogIndent();
    WriteLogText("DirectDraw 関連の終了処理は正常に終了しました\n");
    // Cleared so the next ChangeScreenMode takes the first-start path and does not keep the
    // transparent colour.
    screen->directdraw_initialised = 0;
    return 0;
}
