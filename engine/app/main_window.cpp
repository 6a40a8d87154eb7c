// Main window start-up and end. Everything start-up changes outside the engine (timer
// period, screen saver, window class, window) is recorded so that the end undoes exactly
// that, also after a start-up that stopped part-way. Busy waits yield 1 ms per round so
// they end on any clock. Relies on the SystemBlock, the window modes, message
// processing, the window procedure and the platform's window and console-text calls.
#include "engine/app/main_window.h"

#include "engine/app/app.h"
#include "engine/app/text_input.h"
#include "engine/app/window_modes.h"
#include "engine/app/window_procedure.h"
#include "engine/app/window_state.h"
#include "engine/core/core.h"
#include "engine/graphics/graphics.h"
#include "platform/console_text.h"
#include "platform/window.h"

namespace {

// Fallback class name, used only when neither a class name nor a title was set. Whatever class
// name ends up in the settings is also what FindWindowA searches for to spot a second running
// copy.
constexpr char kDefaultClassName[] = "D123987X";
// Given to a window this code creates only when its title is still empty at class registration.
constexpr char kDefaultTitle[] = "Vomur";
// At shutdown the close is pumped at most this many times before the window is
// destroyed directly.
constexpr int kClosePumpLimit = 1000;
// The timer test stops after this many updates of either clock, or after this long.
constexpr int kTimerTestUpdates = 60;
// Caps the timer test whatever the clocks do. With Sleep(1) each round, this ends the loop even
// when neither clock changes 60 times, for example on a clock that never advances.
constexpr DWORD kTimerTestLimitMs = 1000;
// After showing the window, messages are pumped this long before it is fitted to the screen.
constexpr DWORD kWindowSettleMs = 200;
// The OEM code page whose text takes code page 949's lead bytes.
constexpr UINT kCp949CodePage = 949;

// Compares how often the multimedia timer and the performance counter change value. The loop stops
// when message processing reports non-zero, when either count reaches kTimerTestUpdates, or after
// kTimerTestLimitMs. It yields 1 ms per round, and the winner decides use_performance_counter.
void RunTimerTest(SystemBlock& block) {
    WriteLogText("タイマーの精度を検査します\n");
    const DWORD start = timeGetTime();
    DWORD last_time = start;
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    LONGLONG last_counter = counter.QuadPart;
    int timer_updates = 0;
    int counter_updates = 0;
    // The DWORD subtraction is unsigned, so the elapsed time stays right when timeGetTime wraps
    // past its 32-bit maximum.
    while (ProcessWindowMessages() == 0 && timer_updates < kTimerTestUpdates && counter_updates < kTimerTestUpdates &&
           timeGetTime() - start < kTimerTestLimitMs) {
        QueryPerformanceCounter(&counter);
        if (counter.QuadPart != last_counter) {
            ++counter_updates;
            last_counter = counter.QuadPart;
        }
        const DWORD now = timeGetTime();
        if (now != last_time) {
            ++timer_updates;
            last_time = now;
        }
        // Lets the clocks move between samples; the timer period begun just before the test sets
        // how fine this sleep is.
        Sleep(1);
    }
    WriteLogFormat("精度結果 更新回数 マルチメディアタイマー：%d  パフォーマンスカウンター：%d", timer_updates, counter_updates);
    WriteLogText(" ");
    // Ties keep the performance counter; only a strictly higher multimedia count switches it off.
    // For example, 60 against 45 chooses the multimedia timer, and 60 against 60 keeps the
    // counter.
    if (timer_updates > counter_updates) {
        // timer_period is the wPeriodMin begun in InitializeMainWindow, or 0 when no period was
        // begun.
        WriteLogFormat("マルチメディアタイマーを使用します タイマー分解能 : %d.00 ms ", static_cast<int>(block.window.timer_period));
        block.use_performance_counter = 0;
    } else {
        WriteLogFormat("パフォーマンスカウンターを使用します タイマー分解能 : %lf KHz ",
                       static_cast<double>(block.performance_frequency) * 0.001);
    }
    WriteLogText(" ");
}

// Puts back the screen-saver state read at start-up, but only when start-up switched it off.
// Clearing the flag makes a repeat call do nothing.
void RestoreScreenSaver(WindowState& window) {
    if (!window.screen_saver_switched) return;
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, window.screen_saver_was_active ? TRUE : FALSE, nullptr, SPIF_SENDCHANGE);
    window.screen_saver_switched = 0;
}

// timer_period is non-zero only after timeBeginPeriod succeeded, so each begun period gets one
// timeEndPeriod and later calls return at once.
void EndTimerPeriod(WindowState& window) {
    if (window.timer_period == 0) return;
    timeEndPeriod(window.timer_period);
    window.timer_period = 0;
}

// Only a class this start-up registered is unregistered. The user-window path never sets
// class_registered, so its class is left alone.
void UnregisterWindowClass(SystemBlock& block) {
    if (!block.window.class_registered) return;
    UnregisterClassA(block.settings.class_name, static_cast<HINSTANCE>(block.window.instance));
    block.window.class_registered = 0;
}

// Frees each of the first dropped_file_count names through the tracked allocator, then sets the
// count to zero so a second call frees nothing.
void FreeDroppedFileNames(WindowState& window) {
    for (int i = 0; i < window.dropped_file_count; ++i) TrackedFree(window.dropped_files[i]);
    window.dropped_file_count = 0;
}

// Marks the window as quitting and returns -1. Whatever start-up already began stays recorded in
// its flags for TerminateMainWindow to undo.
int FailStartup(SystemBlock& block) {
    block.window.quit = 1;
    return -1;
}

// A style type outside 0 to 7 falls back to 0 before indexing the style tables, so 9 becomes 0.
// Windowed mode grows the client size to the outer frame with AdjustWindowRectEx and may add a
// menu. Full screen covers the screen from (0, 0) without a menu.
HWND CreateMainWindow(SystemBlock& block, int screen_width, int screen_height) {
    WindowSettings& settings = block.settings;
    WindowState& window = block.window;
    const int type = settings.window_style_type >= 0 && settings.window_style_type < 8 ? settings.window_style_type : 0;
    if (settings.window_mode) {
        WriteLogText("ウインドウモード起動用のウインドウを作成します\n");
        DWORD style = kWindowModeStyles[type];
        if (settings.mode_change_permitted) style |= WS_MAXIMIZEBOX;
        if (settings.thick_frame) style |= WS_THICKFRAME;
        DWORD ex_style = kWindowModeExStyles[type];
        if (settings.hidden_start) ex_style |= WS_EX_TRANSPARENT;
        window.cursor_shown = 1;
        const SIZE client = WindowModeClientSize(settings, screen_width, screen_height, false);
        RECT outer{0, 0, client.cx, client.cy};
        AdjustWindowRectEx(&outer, style, FALSE, ex_style);
        const int outer_width = outer.right - outer.left;
        const int outer_height = outer.bottom - outer.top;
        // Example: a desktop 1920 wide and a frame from -8 to 648 (outer width 656) give x = -8 +
        // (1920 - 656) / 2 = 624.
        int x = outer.left + (window.desktop_width - outer_width) / 2;
        int y = outer.top + (window.desktop_height - outer_height) / 2;
        // A position set by the user replaces the computed one and is taken as the outer window's
        // corner.
        if (settings.user_position_set) {
            x = settings.user_x;
            y = settings.user_y;
        }
        return CreateWindowExA(ex_style, settings.class_name, settings.title, style, x, y, outer_width, outer_height,
                               nullptr, settings.menu_in_use ? settings.menu : nullptr,
                               static_cast<HINSTANCE>(window.instance), nullptr);
    }
    WriteLogText("フルスクリーンモード用のウインドウを作成します\n");
    window.cursor_shown = 0;
    return CreateWindowExA(kFullScreenExStyles[type], settings.class_name, settings.title, kFullScreenStyles[type], 0, 0,
                           screen_width, screen_height, nullptr, nullptr, static_cast<HINSTANCE>(window.instance),
                           nullptr);
}

}  // namespace

int InitializeMainWindow() {
    SystemBlock& block = *GetSystemBlock();
    WindowSettings& settings = block.settings;
    WindowState& window = block.window;

    // Runs before any field below is written, so none of the values recorded afterwards is
    // overwritten by it.
    ResetSystemBlockForStartup();
    AllocTrackerSwitches* switches = GetAllocTrackerSwitches();
    // Keeps only the low 16 bits of trace_size; 0x12345 becomes 0x2345.
    switches->trace_size &= 0xFFFF;

    // An empty class name takes the title, or the fallback when the title is empty too. It must be
    // settled before the duplicate check and the class registration, which both use it.
    if (settings.class_name[0] == '\0') {
        CopyTextBounded(settings.class_name, settings.title[0] != '\0' ? settings.title : kDefaultClassName,
                        static_cast<int>(sizeof settings.class_name));
    }
    window.instance = GetModuleHandleA(nullptr);
    window.window_thread_id = GetCurrentThreadId();

    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    GlobalMemoryStatusEx(&memory);
    window.memory_total = memory.ullTotalPhys;
    window.memory_free = memory.ullAvailPhys;
    // 1048576 bytes make one MB, so 8589934592 bytes print as 8192.00MB.
    WriteLogFormat("メモリ総量:%.2fMB  空きメモリ領域:%.2fMB ", static_cast<double>(memory.ullTotalPhys) / 1048576.0,
                   static_cast<double>(memory.ullAvailPhys) / 1048576.0);
    char free_text[kFormatBufferBytes];
    FormatString(free_text, "%.2fMB\n", static_cast<double>(memory.ullAvailPhys) / 1048576.0);
    OutputDebugStringA(free_text);

    ReadLiveDesktopInfo(&window.desktop_width, &window.desktop_height, &window.desktop_bits);
    int screen_width = 0;
    int screen_height = 0;
    ReadScreenSize(&screen_width, &screen_height);

    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    block.performance_frequency = frequency.QuadPart;
    block.use_performance_counter = frequency.QuadPart != 0 ? 1 : 0;
    TIMECAPS caps{};
    // The period is recorded only when it was actually begun, so EndTimerPeriod undoes exactly
    // this one. A wPeriodMin of 0 is skipped, because 0 in timer_period means no period.
    if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR && caps.wPeriodMin != 0 &&
        timeBeginPeriod(caps.wPeriodMin) == TIMERR_NOERROR) {
        window.timer_period = caps.wPeriodMin;
    }
    // Runs only when a performance counter exists; its result may switch use_performance_counter
    // off.
    if (block.use_performance_counter) RunTimerTest(block);

    SeedRandom(timeGetTime());

    BOOL screen_saver_active = TRUE;
    // The earlier state is recorded, and the switch flagged, only when reading it succeeded, so
    // RestoreScreenSaver never sets a state that was not read.
    if (SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &screen_saver_active, 0)) {
        window.screen_saver_was_active = screen_saver_active ? 1 : 0;
        SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, SPIF_SENDCHANGE);
        window.screen_saver_switched = 1;
    }

    // Without a window, start-up ends after the timer and screen-saver changes.
    // TerminateMainWindow's null-window branch still undoes them.
    if (settings.no_window) return 0;

    WriteLogText("ソフトの二重起動検査... ");
    // Any existing top-level window of this class counts as a running copy.
    if (FindWindowA(settings.class_name, nullptr) != nullptr) {
        if (!settings.double_start_permitted) {
            WriteLogText("二重起動されています、ソフトを終了します\n");
            // The program ends at once: the player is told why on standard error.
            WriteStandardErrorLine("The game is already running.");
            return FailStartup(block);
        }
        WriteLogText("二重起動されていますが続行します\n");
    } else {
        WriteLogText("二重起動はされていませんでした\n");
    }

    if (settings.menu_in_use) {
        // The count restarts at zero so a repeated start-up does not add to an old enumeration.
        window.menu_item_count = 0;
        EnumerateMenuItems(settings.menu);
    }

    // The user window's current procedure is saved so TerminateMainWindow can put it back. No
    // class is registered and no window is made on this path.
    if (block.user_window) {
        settings.user_window_procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(settings.main_window, GWLP_WNDPROC));
    } else {
        // Stays 1 until the settle pump below ends; a start-up that fails before then leaves it
        // for TerminateMainWindow to clear.
        window.creating = 1;
        WNDCLASSEXA window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.style = CS_HREDRAW | CS_VREDRAW;
        window_class.lpfnWndProc = MainWindowProc;
        window_class.hInstance = static_cast<HINSTANCE>(window.instance);
        window_class.hIcon = LoadIconA(static_cast<HINSTANCE>(window.instance),
                                       settings.icon_id != 0 ? MAKEINTRESOURCEA(settings.icon_id) : IDI_APPLICATION);
        window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        window_class.lpszClassName = settings.class_name;
        WriteLogText("ウインドウクラスを登録します... ");
        if (RegisterClassExA(&window_class) == 0) {
            WriteLogText("ウインドウクラスの登録に失敗しました\n");
            return FailStartup(block);
        }
        // Recorded straight after registration so that a later failure still unregisters the
        // class.
        window.class_registered = 1;
        WriteLogText("登録に成功しました\n");

        if (settings.title[0] == '\0') CopyString(settings.title, kDefaultTitle);

        // The window is placed on the desktop: without its size (the display could not be
        // opened when it was asked) no window is made.
        const bool desktop_known = window.desktop_width > 0 && window.desktop_height > 0;
        const HWND main = desktop_known ? CreateMainWindow(block, screen_width, screen_height) : nullptr;
        if (main == nullptr) {
            WriteLogText("ウインドウの作成に失敗しました\n");
            // The program ends without a window: the player is told why on standard error
            // (no display, for one).
            WriteStandardErrorLine(desktop_known ? WindowCreationFailureText() : DisplayFailureText());
            return FailStartup(block);
        }
        settings.main_window = main;
        WriteLogText("ウインドウの作成に成功しました\n");
        if (!settings.hidden_start) {
            ShowWindow(main, SW_SHOW);
            UpdateWindow(main);
        } else {
            ShowWindow(main, SW_HIDE);
            WriteLogText("ウインドウを表示します\n");
        }
    }

    window.close_posted = 0;
    window.destroyed = 0;
    window.active = 1;
    if (!settings.window_mode) {
        WriteLogText("カーソルを不可視にしました\n");
        SetCursor(nullptr);
    }
    WriteLogText("ＩＭＥを無効にしました\n");
    WINNLSEnableIME(settings.main_window, FALSE);
    // Caches the client rectangle in screen coordinates. For example, a 640x480 client whose
    // corner maps to (632, 300) gives (632, 300)-(1272, 780).
    if (settings.window_mode) {
        RECT client{};
        GetClientRect(settings.main_window, &client);
        POINT top_left{client.left, client.top};
        POINT bottom_right{client.right, client.bottom};
        ClientToScreen(settings.main_window, &top_left);
        ClientToScreen(settings.main_window, &bottom_right);
        window.screen_area = RECT{top_left.x, top_left.y, bottom_right.x, bottom_right.y};
    }
    // Only OEM code page 949 selects kCharSetCp949; every other code page selects Shift-JIS.
    window.character_set = GetOEMCP() == kCp949CodePage ? kCharSetCp949 : kCharSetShiftJis;
    SetEngineCharSetMode(window.character_set);
    SetMouseCursorVisible(window.cursor_shown);
    // Clears the ending flag, which ShutDown sets, now that window set-up has gone through.
    block.ending = 0;

    if (!block.user_window) {
        if (!settings.hidden_start) BringWindowToTop(settings.main_window);
        // Pumps messages for about kWindowSettleMs, yielding 1 ms per round; the unsigned
        // subtraction keeps the wait bounded across a timeGetTime wrap.
        const DWORD start = timeGetTime();
        while (timeGetTime() - start < kWindowSettleMs) {
            ProcessWindowMessages();
            Sleep(1);
        }
        if (!settings.hidden_start) FitWindowToScreen();
        window.creating = 0;
    }
    return 0;
}

// The screen saver is restored on every path. With no window handle, only the flag-guarded
// start-up steps are undone. Otherwise the hooks, region, menu and tool bar go, the window is
// closed or handed back, and then the shared cleanup runs.
int TerminateMainWindow() {
    SystemBlock& block = *GetSystemBlock();
    WindowSettings& settings = block.settings;
    WindowState& window = block.window;
    const HWND main = settings.main_window;

    RestoreScreenSaver(window);
    if (main == nullptr) {
        // A start-up that stopped before the window existed: undo what it did start.
        UnregisterWindowClass(block);
        DeleteAllKeyInputHandles();
        FreeDroppedFileNames(window);
        EndTimerPeriod(window);
        window.creating = 0;
        return 0;
    }

    if (settings.no_window) {
        window.quit = 1;
    } else {
        WINNLSEnableIME(main, TRUE);
        SetMouseCursorVisible(1);

        if (window.second_hook != nullptr) {
            UnhookWindowsHookEx(window.second_hook);
            window.second_hook = nullptr;
        }
        // The hook library is freed only together with message_hook; second_hook is only unhooked.
        if (window.message_hook != nullptr) {
            UnhookWindowsHookEx(window.message_hook);
            window.message_hook = nullptr;
            FreeLibrary(window.hook_library);
            window.hook_library = nullptr;
        }
        if (settings.window_region != nullptr) {
            DeleteObject(settings.window_region);
            settings.window_region = nullptr;
        }
        if (settings.menu_in_use) {
            if (settings.menu != nullptr) {
                UpdateMenuVisibility(0);
                DestroyMenu(settings.menu);
                settings.menu = nullptr;
            }
            settings.menu_in_use = 0;
            window.selected_item_count = 0;
            window.menu_item_count = 0;
        }
        // The tool bar is removed only in window mode, and FitWindowToScreen then refits the
        // window without it.
        if (window.tool_bar_present && settings.window_mode) {
            DeleteAllToolBarButtons();
            SendMessageA(window.tool_bar_window, WM_CLOSE, 0, 0);
            window.tool_bar_present = 0;
            window.tool_bar_window = nullptr;
            window.tool_bar_bitmap = nullptr;
            window.tool_bar_button_count = 0;
            FitWindowToScreen();
        }

        // A user window is not closed: its own procedure is put back and the quit flag is set.
        if (block.user_window) {
            SetWindowLongPtrA(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(settings.user_window_procedure));
            window.quit = 1;
        } else {
            // Post the close whenever the window still stands, even when an earlier close
            // was held back by close-does-not-end: at shutdown it destroys the window.
            if (IsWindow(main)) {
                window.close_posted = 1;
                PostMessageA(main, WM_CLOSE, 0, 0);
            }
            // After kClosePumpLimit rounds the window is destroyed directly and quit is set. The
            // loop still runs until ProcessWindowMessages returns non-zero.
            int pumps = 0;
            while (ProcessWindowMessages() == 0) {
                if (++pumps >= kClosePumpLimit) {
                    if (IsWindow(main)) DestroyWindow(main);
                    window.quit = 1;
                }
            }
            // Unregistered only after the pump, since Windows refuses to unregister a class while
            // a window of it still exists.
            UnregisterWindowClass(block);
        }
    }

    DeleteAllKeyInputHandles();
    // The screen copy's image and graph handle are released together, and the flag is cleared so
    // nothing is freed twice.
    if (window.screen_copy_exists) {
        FreeGraphImage(static_cast<GraphImage*>(window.screen_copy_image));
        DeleteGraphHandle(window.screen_copy_graph, 0);
        window.screen_copy_graph = 0;
        window.screen_copy_exists = 0;
    }
    FreeDroppedFileNames(window);
    EndTimerPeriod(window);
    // With the handle cleared, a second call takes the null-window branch, whose steps are guarded
    // by their own flags.
    settings.main_window = nullptr;
    window.creating = 0;
    return 0;
}
