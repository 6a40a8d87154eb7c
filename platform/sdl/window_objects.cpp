// Windows: a fixed table of records, each backed by an SDL window, with creation and
// destruction (WM_CREATE, WM_DESTROY sent at once), showing and activation, geometry
// (WM_MOVE and WM_SIZE only on a real change), styles, titles, and the class lock files
// that let a second running copy find the first (taken by the search that finds none).
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/posix/instance_lock.h"
#include "platform/sdl/window_internal.h"
#include "platform/sdl/window_presenter.h"
#include "platform/window_hooks.h"

namespace {

using sdl_window::WindowRecord;

// Fixed table of window records. Slot i answers to handles whose low 16 bits are i + 1, and a
// record whose used flag is false is free. DestroyWindow frees a slot by resetting its record to
// the default.
WindowRecord g_windows[sdl_window::kMaxWindows];
// Per-slot counter that MakeHandle raises each time a slot is taken. A handle from an earlier use
// of the slot then no longer equals record.handle, and lookups refuse it.
std::uint16_t g_generation[sdl_window::kMaxWindows];
// Atomic copy of each slot's current handle, or 0. It is set only once CreateWindowExA has filled
// the record, and cleared in DestroyWindow before teardown. IsLiveWindowHandle reads only this
// copy, never the record.
std::atomic<std::uintptr_t> g_live_handles[sdl_window::kMaxWindows];
// Handle most recently made active by ActivateNow or QueueActivationChange, or null when none is.
// ShowWindow, DestroyWindow and DeactivateNow clear it.
HWND g_active_window = nullptr;

// Why the last window creation made no window (WindowCreationFailureText).
constexpr char kNotMadeText[] = "The window could not be made.";
// CreateWindowExA sets this to kNotMadeText on entry. It is replaced by a more specific text on a
// video or SDL failure and cleared on success, so an empty text means the last call made a window.
std::string g_creation_failure;

// Stands for a window of another process found through its lock file.
const HWND kForeignWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0xFFFFFFFFu));

// The class locks this process holds, by lock file. A search that found no copy running
// takes the lock at once and keeps it for the class's window to come (a reservation, no
// window yet); each top-level window of the class then counts on it, and the lock goes
// with the last of them, or when the class is let go without one.
struct LockUse {
    // Name handed back to instance_lock::Release when the entry goes.
    std::string class_name;
    // Lookup key from InstanceLockPath. FindWindowA and TakeClassLock search by it.
    std::string path;
    // Descriptor returned by instance_lock::Acquire. It is also copied into each counting record's
    // lock_fd, and DropClassLock finds the entry by it.
    int descriptor;
    // Number of live top-level windows counting on the lock. 0 means a reservation from
    // FindWindowA with no window yet.
    int windows;
};
// At most one entry per path, because both TakeClassLock and FindWindowA check HeldClassLock
// before pushing one.
std::vector<LockUse> g_locks;

// Linear search by path. The returned pointer points into g_locks, so it is valid only until the
// next push_back or erase.
LockUse* HeldClassLock(const std::string& path) {
    for (LockUse& use : g_locks) {
        if (use.path == path) return &use;
    }
    return nullptr;
}

// A window handle is generation << kHandleGenerationShift | (slot + 1).
constexpr int kHandleGenerationShift = 16;
// Example: slot 3 with generation 5 gives handle (5 << 16) | 4 = 0x50004. Masking that with 0xFFFF
// yields 4, which is slot 3.
constexpr std::uintptr_t kHandleSlotMask = 0xFFFF;

// Raises the slot's generation before building the handle. The step from 0xFFFF wraps to 0 and is
// pushed on to 1, so the generation part is never zero.
HWND MakeHandle(int slot) {
    if (++g_generation[slot] == 0) g_generation[slot] = 1;
    return reinterpret_cast<HWND>((static_cast<std::uintptr_t>(g_generation[slot]) << kHandleGenerationShift) |
                                  static_cast<std::uintptr_t>(slot + 1));
}

int SlotOf(HWND window) {
    const auto value = reinterpret_cast<std::uintptr_t>(window);
    const auto slot = static_cast<int>(value & kHandleSlotMask) - 1;
    if (slot < 0 || slot >= sdl_window::kMaxWindows) return -1;
    return slot;
}

// Each coordinate is cut to its low 16 bits. A negative x such as -1 travels as 0xFFFF in the low
// word.
LPARAM PointLParam(LONG x, LONG y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// All three are required: a popup style, neither WS_CAPTION bit, and topmost. Removing any one of
// them takes the window out of full screen on the next ApplySdlWindowState.
bool IsFullScreenStyle(DWORD style, DWORD ex_style) {
    return (style & WS_POPUP) != 0 && (style & WS_CAPTION) == 0 && (ex_style & WS_EX_TOPMOST) != 0;
}

// CreateWindowExA calls this only for top-level, non-child windows. It reuses an existing entry
// for the same path by raising its count; otherwise it acquires a new lock. On failure the
// record's lock_fd is left as it was.
void TakeClassLock(WindowRecord& record, const std::string& class_name) {
    const std::string path = platform_hooks::InstanceLockPath(class_name.c_str());
    if (LockUse* held = HeldClassLock(path)) {
        ++held->windows;  // the reservation of the search, or the class's first window
        record.lock_fd = held->descriptor;
        return;
    }
    const int fd = instance_lock::Acquire(class_name.c_str());
    if (fd < 0) return;  // held by another copy (started with double start permitted): runs without it
    // A newly acquired lock starts with this window as its only user.
    g_locks.push_back({class_name, path, fd, 1});
    record.lock_fd = fd;
}

// Finds the entry by the record's descriptor and lowers its count. The file is released and the
// entry erased only when the count reaches 0. lock_fd is set to -1 either way, so a second call
// for the same record does nothing.
void DropClassLock(WindowRecord& record) {
    if (record.lock_fd < 0) return;
    for (auto it = g_locks.begin(); it != g_locks.end(); ++it) {
        if (it->descriptor != record.lock_fd) continue;
        if (--it->windows == 0) {
            instance_lock::Release(it->descriptor, it->class_name.c_str());
            g_locks.erase(it);
        }
        break;
    }
    record.lock_fd = -1;
}

// Path for messages this file delivers at once. QueueActivationChange goes through
// QueueInputMessage instead.
LRESULT Send(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return SendMessageA(window, message, wparam, lparam);
}

// Width goes in the low word and height in the high word, each cut to 16 bits. Example: rect {10,
// 20, 650, 500} gives MAKELPARAM(640, 480).
LPARAM SizeLParam(const RECT& r) {
    return MAKELPARAM(static_cast<WORD>(r.right - r.left), static_cast<WORD>(r.bottom - r.top));
}

// Activates `window` (deactivating the window that was active), sending WM_ACTIVATE to
// both at once.
void ActivateNow(HWND window) {
    const HWND previous = g_active_window;
    // Re-activating the active window sends nothing.
    if (previous == window) return;
    // The previous record is looked up before g_active_window changes. A previous handle that no
    // longer resolves, such as a destroyed window, gets no WA_INACTIVE.
    WindowRecord* old_record = sdl_window::FindWindowRecord(previous);
    g_active_window = window;
    if (old_record != nullptr && old_record->active) {
        old_record->active = false;
        // The high word of wparam carries the old window's minimized flag, and lparam names the
        // window gaining activation.
        Send(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, old_record->minimized ? 1 : 0),
             reinterpret_cast<LPARAM>(window));
    }
    WindowRecord* record = sdl_window::FindWindowRecord(window);
    if (record != nullptr && !record->active) {
        record->active = true;
        // lparam names the window losing activation, which may be null.
        Send(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(previous));
    }
}

// Does nothing unless the record is active. The global is cleared only if it points at this
// window. lparam is 0 because no window gains activation here.
void DeactivateNow(WindowRecord& record) {
    if (!record.active) return;
    record.active = false;
    if (g_active_window == record.handle) g_active_window = nullptr;
    Send(record.handle, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, record.minimized ? 1 : 0), 0);
}

}  // namespace

namespace sdl_window {

// Ends a FindWindowA reservation that no window took up. An entry with windows above 0 is left
// alone because its windows still count on it. Class names below kAtomLimit are atoms, not
// strings, so they are never turned into a path.
void LetGoOfClassReservation(const char* class_name) {
    if (class_name == nullptr || reinterpret_cast<std::uintptr_t>(class_name) < kAtomLimit) return;
    const std::string path = platform_hooks::InstanceLockPath(class_name);
    for (auto it = g_locks.begin(); it != g_locks.end(); ++it) {
        if (it->path != path) continue;
        if (it->windows == 0) {
            instance_lock::Release(it->descriptor, it->class_name.c_str());
            g_locks.erase(it);
        }
        return;
    }
}

// Returns the record only when the slot is in use and stores exactly this handle. A null or stale
// handle therefore gives null. Callers re-run this after each Send because a window procedure may
// destroy the window.
WindowRecord* FindWindowRecord(HWND window) {
    const int slot = SlotOf(window);
    if (slot < 0) return nullptr;
    WindowRecord& record = g_windows[slot];
    if (!record.used || record.handle != window) return nullptr;
    return &record;
}

// Linear scan over the table. sdl_id is replaced when GlCapableSdlWindow swaps the SDL window, so
// events from the new window still resolve.
WindowRecord* FindWindowBySdlId(Uint32 sdl_id) {
    for (WindowRecord& record : g_windows) {
        if (record.used && record.sdl_id == sdl_id) return &record;
    }
    return nullptr;
}

// Index-based walk over the table that skips free slots by returning null.
WindowRecord* WindowAt(int index) {
    if (index < 0 || index >= kMaxWindows || !g_windows[index].used) return nullptr;
    return &g_windows[index];
}

// A handle reads as live from the end of record setup in CreateWindowExA until DestroyWindow
// clears it. That clearing happens after WM_DESTROY and after owned windows are destroyed. The
// check uses only the atomic copy.
bool IsLiveWindowHandle(HWND window) {
    const int slot = SlotOf(window);
    if (slot < 0 || window == nullptr) return false;
    return g_live_handles[slot].load() == reinterpret_cast<std::uintptr_t>(window);
}

HWND ActiveWindow() { return g_active_window; }

// Forgets the active window without sending WM_ACTIVATE.
void ClearActiveIf(HWND window) {
    if (g_active_window == window) g_active_window = nullptr;
}

// Same bookkeeping as ActivateNow, but the messages are queued. Here the newly active window's
// WM_ACTIVATE carries the given minimized flag and lparam 0 instead of the previous handle. An
// unchanged state queues nothing.
void QueueActivationChange(WindowRecord& record, bool active, bool minimized) {
    if (active == record.active) return;
    if (active) {
        WindowRecord* previous = FindWindowRecord(g_active_window);
        if (previous != nullptr && previous != &record && previous->active) {
            previous->active = false;
            QueueInputMessage(previous->handle, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, previous->minimized ? 1 : 0),
                              reinterpret_cast<LPARAM>(record.handle));
        }
        record.active = true;
        g_active_window = record.handle;
        QueueInputMessage(record.handle, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, minimized ? 1 : 0), 0);
    } else {
        record.active = false;
        if (g_active_window == record.handle) g_active_window = nullptr;
        QueueInputMessage(record.handle, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, minimized ? 1 : 0), 0);
    }
}

// Pushes the record's style, ex_style and rect onto its SDL window. Full screen also requires
// record.visible, so hiding a full-screen-styled window and then running this leaves desktop full
// screen. Any change of full-screen state calls CoverScreenWhereUnmanaged.
void ApplySdlWindowState(WindowRecord& record) {
    if (record.sdl == nullptr) return;
    const bool want_full = record.visible && IsFullScreenStyle(record.style, record.ex_style);
    if (want_full != record.full_screen) {
        SDL_SetWindowFullscreen(record.sdl, want_full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        record.full_screen = want_full;
        CoverScreenWhereUnmanaged(record);
    }
    // Borders, resizing and geometry are applied only outside full screen, so record.rect is not
    // forced onto the desktop-sized window.
    if (!record.full_screen) {
        SDL_SetWindowBordered(record.sdl, (record.style & WS_CAPTION) != 0 ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(record.sdl, (record.style & WS_THICKFRAME) != 0 ? SDL_TRUE : SDL_FALSE);
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        SDL_GetWindowPosition(record.sdl, &x, &y);
        SDL_GetWindowSize(record.sdl, &w, &h);
        // SDL never gets a zero size. A rect of {0, 0, 0, 0} asks for 1 x 1, while record.rect
        // keeps width 0.
        const int want_w = std::max<LONG>(1, record.rect.right - record.rect.left);
        const int want_h = std::max<LONG>(1, record.rect.bottom - record.rect.top);
        // Position and size are set only when SDL's current values differ.
        if (x != record.rect.left || y != record.rect.top) {
            SDL_SetWindowPosition(record.sdl, record.rect.left, record.rect.top);
        }
        if (w != want_w || h != want_h) SDL_SetWindowSize(record.sdl, want_w, want_h);
    }
    SDL_SetWindowAlwaysOnTop(record.sdl, (record.ex_style & WS_EX_TOPMOST) != 0 ? SDL_TRUE : SDL_FALSE);
}

// Returns the SDL window unchanged if it already has SDL_WINDOW_OPENGL. Otherwise it builds a
// replacement from the record's style, rect and title; the record is the source of truth, not the
// old SDL window.
SDL_Window* GlCapableSdlWindow(WindowRecord& record) {
    if (record.sdl == nullptr) return nullptr;
    if ((SDL_GetWindowFlags(record.sdl) & SDL_WINDOW_OPENGL) != 0) return record.sdl;
    // SDL gives GL only to a window made for it: a new SDL window takes the old one's place
    // with the same title, place, size, borders and visibility (made with the GL
    // attributes set now, so that a context made with them draws into it).
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if ((record.style & WS_CAPTION) == 0) flags |= SDL_WINDOW_BORDERLESS;
    if ((record.style & WS_THICKFRAME) != 0) flags |= SDL_WINDOW_RESIZABLE;
    if ((record.ex_style & WS_EX_TOPMOST) != 0) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    const std::string title_utf8 = Cp932ToUtf8Text(record.title.c_str());
    SDL_Window* made = SDL_CreateWindow(title_utf8.c_str(), record.rect.left, record.rect.top,
                                        std::max<LONG>(1, record.rect.right - record.rect.left),
                                        std::max<LONG>(1, record.rect.bottom - record.rect.top), flags);
    // On failure the old SDL window stays in place and the caller gets null.
    if (made == nullptr) return nullptr;
    SDL_DestroyWindow(record.sdl);
    record.sdl = made;
    record.sdl_id = SDL_GetWindowID(made);
    // The new window starts out of full screen. Resetting the flag lets ApplySdlWindowState below
    // re-enter full screen when the style and visibility want it.
    record.full_screen = false;
    // The window is shown before it is minimized, matching the order in which the record reached
    // that state.
    if (record.visible) {
        SDL_ShowWindow(made);
        if (record.minimized) SDL_MinimizeWindow(made);
    }
    ApplySdlWindowState(record);
    // Cursor state is applied again once the SDL window has changed.
    ApplyCursorState();
    return made;
}

}  // namespace sdl_window

// The pointer stays valid only until the next CreateWindowExA changes the text.
const char* WindowCreationFailureText() { return g_creation_failure.c_str(); }

// Order: failure hook, class, parent, free slot, geometry, video, hidden SDL window, record, class
// lock, live handle, WM_CREATE, then showing. Each early return leaves the slot free and
// g_creation_failure describing why.
HWND CreateWindowExA(DWORD ex_style, const char* class_name, const char* window_name, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* parameter) {
    g_creation_failure = kNotMadeText;
    // When platform_hooks reports a failure for this call name, the call returns null with the
    // generic text.
    if (platform_hooks::TakeCallFailure("CreateWindowExA")) return nullptr;
    const int class_index = sdl_window::FindClassIndex(class_name);
    sdl_window::ClassRecord* window_class = sdl_window::ClassAt(class_index);
    if (window_class == nullptr) return nullptr;
    // A parent handle that does not resolve fails the call. A null parent is allowed.
    if (parent != nullptr && sdl_window::FindWindowRecord(parent) == nullptr) return nullptr;
    int slot = -1;
    for (int i = 0; i < sdl_window::kMaxWindows; ++i) {
        if (!g_windows[i].used) {
            slot = i;
            break;
        }
    }
    if (slot < 0) return nullptr;

    // CW_USEDEFAULT in x zeroes both x and y, and in width zeroes both width and height. Negative
    // sizes are clamped to 0 after that.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    width = std::max(width, 0);
    height = std::max(height, 0);

    // Each live window holds one AcquireVideo. It is given back on SDL failure here and at the end
    // of DestroyWindow.
    if (!sdl_window::AcquireVideo()) {
        g_creation_failure = sdl_window::VideoFailureText();
        return nullptr;
    }
    const std::string title_utf8 = sdl_window::Cp932ToUtf8Text(window_name == nullptr ? "" : window_name);
    // The SDL window always starts hidden. WS_VISIBLE is honoured only through ShowWindow after
    // WM_CREATE.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if ((style & WS_CAPTION) == 0) flags |= SDL_WINDOW_BORDERLESS;
    if ((style & WS_THICKFRAME) != 0) flags |= SDL_WINDOW_RESIZABLE;
    if ((ex_style & WS_EX_TOPMOST) != 0) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    SDL_Window* sdl = SDL_CreateWindow(title_utf8.c_str(), x, y, std::max(width, 1), std::max(height, 1), flags);
    if (sdl == nullptr) {
        g_creation_failure = std::string("The window could not be made: ") + SDL_GetError() + ".";
        sdl_window::ReleaseVideo();
        return nullptr;
    }
    // The window's video now keeps the program connected to the display.
    sdl_window::EndDisplayProbe();

    WindowRecord& record = g_windows[slot];
    // The slot is reset first so no field from its previous window survives into the new one.
    record = WindowRecord{};
    record.used = true;
    record.handle = MakeHandle(slot);
    record.class_index = class_index;
    record.procedure = window_class->procedure;
    // Visibility lives in record.visible, not in the style bits. GetWindowLongA merges it back.
    record.style = style & ~WS_VISIBLE;
    record.ex_style = ex_style;
    record.parent = parent;
    record.menu = menu;
    record.title = window_name == nullptr ? "" : window_name;
    record.rect = RECT{x, y, x + width, y + height};
    record.sdl = sdl;
    record.sdl_id = SDL_GetWindowID(sdl);
    record.thread = GetCurrentThreadId();
    record.dc = DeviceContextObject{2, record.handle};
    // DestroyWindow lowers this count again.
    ++window_class->window_count;
    if (parent == nullptr && (style & WS_CHILD) == 0) TakeClassLock(record, window_class->name);
    // The handle is published only after the record is complete, just before the window procedure
    // first sees it.
    g_live_handles[slot].store(reinterpret_cast<std::uintptr_t>(record.handle));

    const HWND handle = record.handle;
    // Positional fields in CREATESTRUCTA order, from create params through cy, cx, y and x to the
    // ex style. They carry the sizes after CW_USEDEFAULT handling and clamping.
    CREATESTRUCTA create{parameter, instance, menu,          parent, height, width, y, x, static_cast<LONG>(style),
                         window_name, class_name, ex_style};
    // A window procedure that answers WM_CREATE with -1 gets the window destroyed. The text
    // remains kNotMadeText.
    if (Send(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (sdl_window::FindWindowRecord(handle) == nullptr) return nullptr;  // destroyed meanwhile
    // Showing comes after WM_CREATE, so the first show's WM_SIZE and WM_MOVE reach a procedure
    // that has finished creating.
    if ((style & WS_VISIBLE) != 0) ShowWindow(handle, SW_SHOW);
    g_creation_failure.clear();
    return handle;
}

BOOL DestroyWindow(HWND window) {
    WindowRecord* record = sdl_window::FindWindowRecord(window);
    if (record == nullptr) return FALSE;
    // Calls made while teardown is already running, for example from a WM_DESTROY handler or
    // through the owned-window loop, return TRUE without repeating it.
    if (record->destroying) return TRUE;
    record->destroying = true;
    // The window stops being active without any WM_ACTIVATE being sent.
    record->active = false;
    sdl_window::ClearActiveIf(window);
    if (record->visible && record->sdl != nullptr) SDL_HideWindow(record->sdl);
    record->visible = false;

    Send(window, WM_DESTROY, 0, 0);

    // Windows owned by this one go with it.
    for (int i = 0; i < sdl_window::kMaxWindows; ++i) {
        // Owned windows are destroyed after this window's WM_DESTROY, each by a nested call.
        if (g_windows[i].used && g_windows[i].parent == window) DestroyWindow(g_windows[i].handle);
    }

    // The record is looked up again after the messages and nested destroys. If it no longer
    // resolves, teardown ends here.
    record = sdl_window::FindWindowRecord(window);
    if (record == nullptr) return TRUE;
    const int slot = SlotOf(window);
    // The live handle is cleared before the rest of teardown, so IsLiveWindowHandle already
    // reports the window gone.
    g_live_handles[slot].store(0);
    sdl_window::ForgetWindowMessages(window);
    // Gives back this window's share of the class lock. The last top-level window of the class
    // releases the file.
    DropClassLock(*record);
    if (sdl_window::ClassRecord* window_class = sdl_window::ClassAt(record->class_index)) {
        --window_class->window_count;
    }
    // What the presenter shows in the window goes before the SDL window does.
    sdl_presenter::ForgetWindowPicture(window);
    record = sdl_window::FindWindowRecord(window);
    if (record == nullptr) return TRUE;
    if (record->sdl != nullptr) SDL_DestroyWindow(record->sdl);
    *record = WindowRecord{};
    sdl_window::ReleaseVideo();
    return TRUE;
}

BOOL IsWindow(HWND window) { return sdl_window::FindWindowRecord(window) != nullptr ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND window) {
    WindowRecord* record = sdl_window::FindWindowRecord(window);
    return record != nullptr && record->visible ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) {
    WindowRecord* record = sdl_window::FindWindowRecord(window);
    return record != nullptr && record->minimized ? TRUE : FALSE;
}

// The window name is ignored. A local top-level window of the class that is not being destroyed
// wins first. An unregistered class skips the local search because its index is negative.
HWND FindWindowA(const char* class_name, const char* /*window_name*/) {
    if (class_name == nullptr) return nullptr;
    const int class_index = sdl_window::FindClassIndex(class_name);
    for (WindowRecord& record : g_windows) {
        if (record.used && !record.destroying && record.parent == nullptr && class_index >= 0 &&
            record.class_index == class_index) {
            return record.handle;
        }
    }
    std::string name;
    // A class given as an atom is turned into its registered name. An atom with no class finds
    // nothing.
    if (reinterpret_cast<std::uintptr_t>(class_name) < sdl_window::kAtomLimit) {
        sdl_window::ClassRecord* c = sdl_window::ClassAt(class_index);
        if (c == nullptr) return nullptr;
        name = c->name;
    } else {
        name = class_name;
    }
    // No window of the class here. Finding no other copy and taking the class's lock are
    // one step, kept as this process's reservation for the window it makes next: of copies
    // that search at the same moment, exactly one finds nothing.
    const std::string path = platform_hooks::InstanceLockPath(name.c_str());
    if (HeldClassLock(path) != nullptr) return nullptr;  // reserved already, or a window going away
    bool busy = false;
    const int fd = instance_lock::Acquire(name.c_str(), &busy);
    if (fd >= 0) {
        // The lock is taken with a count of 0, as a reservation that the class's next top-level
        // window adopts in TakeClassLock.
        g_locks.push_back({name, path, fd, 0});
        return nullptr;
    }
    // Held by another copy; a lock file that cannot be made finds nothing, as no file does.
    return busy ? kForeignWindow : nullptr;
}

// Returns whether the window was visible before the call. SW_HIDE hides and deactivates. The
// minimize commands show the window if needed, then minimize, deactivate and send WM_SIZE with
// SIZE_MINIMIZED and lparam 0, but only on the transition into minimized.
BOOL ShowWindow(HWND window, int command) {
    WindowRecord* record = sdl_window::FindWindowRecord(window);
    if (record == nullptr) return FALSE;
    const BOOL was_visible = record->visible ? TRUE : FALSE;
    switch (command) {
        case SW_HIDE:
            if (record->visible) {
                record->visible = false;
                if (record->sdl != nullptr) SDL_HideWindow(record->sdl);
                DeactivateNow(*record);
            }
            return was_visible;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            if (!record->visible) {
                record->visible = true;
                if (record->sdl != nullptr) SDL_ShowWindow(record->sdl);
            }
            if (!record->minimized) {
                record->minimized = true;
                if (record->sdl != nullptr) SDL_MinimizeWindow(record->sdl);
                DeactivateNow(*record);
                Send(window, WM_SIZE, SIZE_MINIMIZED, 0);
            }
            return was_visible;
        default:
            break;
    }
    // Example: a minimized window given SW_SHOW becomes visible and active but stays minimized,
    // and gets no WM_SIZE unless this is its first show. SW_RESTORE un-minimizes it.
    const bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
    const bool restoring = record->minimized && command != SW_SHOWNA && command != SW_SHOW;
    const bool becoming_visible = !record->visible;
    if (becoming_visible) {
        record->visible = true;
        if (record->sdl != nullptr) SDL_ShowWindow(record->sdl);
        // Runs after visible is set, because full screen depends on visibility.
        sdl_window::ApplySdlWindowState(*record);
    }
    if (restoring) {
        record->minimized = false;
        if (record->sdl != nullptr) SDL_RestoreWindow(record->sdl);
    }
    if (activate) ActivateNow(window);
    record = sdl_window::FindWindowRecord(window);
    if (record == nullptr) return was_visible;
    // A window's first show sends WM_SIZE and then WM_MOVE once, with the current rect.
    // SW_SHOWMAXIMIZED changes no geometry; it only reports SIZE_MAXIMIZED.
    if (!record->shown_once) {
        record->shown_once = true;
        Send(window, WM_SIZE, command == SW_SHOWMAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED, SizeLParam(record->rect));
        record = sdl_window::FindWindowRecord(window);
        if (record == nullptr) return was_visible;
        Send(window, WM_MOVE, 0, PointLParam(record->rect.left, record->rect.top));
    } else if (restoring || command == SW_SHOWMAXIMIZED) {
        Send(window, WM_SIZE, command == SW_SHOWMAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED, SizeLParam(record->rect));
    }
    record = sdl_window::FindWindowRecord(window);
    if (record != nullptr && becoming_visible) sdl_window::InvalidateWholeWindow(*record);
    return was_visible;
}

BOOL SetWindowPos(HWND window, HWND insert_after, int x, int y, int width, int height, UINT flags) {
    WindowRecord* record = sdl_window::FindWindowRecord(window);
    if (record == nullptr) return FALSE;
    // Z-order is handled only without SWP_NOZORDER. The topmost bit changed here reaches SDL
    // through ApplySdlWindowState below. Raising happens only when the window is visible, the
    // target is not HWND_BOTTOM and SWP_NOACTIVATE is absent. Raising never changes
    // g_active_window.
    if ((flags & SWP_NOZORDER) == 0) {
        if (insert_after == HWND_TOPMOST) record->ex_style |= WS_EX_TOPMOST;
        if (insert_after == HWND_NOTOPMOST) record->ex_style &= ~WS_EX_TOPMOST;
        if (record->sdl != nullptr && insert_after != HWND_BOTTOM && record->visible && (flags & SWP_NOACTIVATE) == 0) {
            SDL_RaiseWindow(record->sdl);
        }
    }
    RECT next = record->rect;
    // A move keeps the size, and a resize keeps the left and top, which may already be the new
    // ones. Example: rect {10, 10, 110, 60}, x 50, y 20, with SWP_NOSIZE, gives {50, 20, 150, 70}.
    // That sets moved but not sized.
    if ((flags & SWP_NOMOVE) == 0) {
        next.right = x + (next.right - next.left);
        next.bottom = y + (next.bottom - next.top);
        next.left = x;
        next.top = y;
    }
    if ((flags & SWP_NOSIZE) == 0) {
        next.right = next.left + std::max(width, 0);
        next.bottom = next.top + std::max(height, 0);
    }
    const bool moved = next.left != record->rect.left || next.top != record->rect.top;
    const bool sized = (next.right - next.left) != (record->rect.right - record->rect.left) ||
                       (next.bottom - next.top) != (record->rect.bottom - record->rect.top);
    record->rect = next;
    sdl_window::ApplySdlWindowState(*record);
    // WM_MOVE and WM_SIZE go out only on a real change. Invalidation follows only a size change.
    if (moved) {
        Send(window, WM_MOVE, 0, PointLParam(record->rect.left, record->rect.top));
        record = sdl_window::FindWindowRecord(window);
        if (record == nullptr) return TRUE;
    }
    if (sized) {
        Send(window, WM_SIZE, record->minimized ? SIZE_MINIMIZED : SIZE_RESTORED, SizeLParam(record->rect));
        record = sdl_window::FindWindowRecord(window);
        if (record == nullptr) return TRUE;
        if ((flags & SWP_NOREDRAW) == 0) sdl_window::InvalidateWholeWindow(*record);
    }
    // Show or hide is applied after the geometry, so the first show reports the new rect.
    if ((flags & SWP_SHOWWINDOW) != 0) ShowWindow(window, (flags & SWP_NOACTIVATE) != 0 ? SW_SHOWNA : SW_SHOW);
    if ((flags & SWP_HIDEWINDOW) != 0) ShowWindow(window, SW_HIDE);
    return TRUE;
}

// Never touches z-order or activation. A repaint of FALSE only suppresses invalidation after a
// resize.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    WindowRecord* record = sdl_window::FindWindowRecord(window);
    if (record == nullptr || rect == nullptr) return FALSE;
    *rect = record->rect;
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    WindowRecord* record = sdl_window::FindWindowRecord(window);
    if (record == nullptr || rect == nullptr) return FALSE;
    *rect = RECT{0, 0, record->rect.right - record->rect.left, record->rect.bottom - record->rect.top};
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    WindowRecord* record = sdl_window::FindWindowRecord(window);
    if (record == nullptr || point == nullptr) return FALSE;
    // Uses the window's own top-left as the client origin, consistent with GetClientRect.
    point->x += record->rect.left;
    point->y += record->rect.top;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    WindowRecord* record = sdl_window::FindWindowRecord(window);
    if (record == nullptr || point == nullptr) return FALSE;
    point->x -= record->rect.left;
    point->y -= record->rect.top;
    return TRUE;
}

// The rect is left unchanged, since client and window rects coincide here. The call fails only on
// a null rect.
BOOL AdjustWindowRectEx(RECT* rect, DWORD /*style*/, BOOL /*menu*/, DWORD /*ex_style*/) {
    return rect != nullptr ? TRUE : FALSE;
}

LONG GetWindowLongA(HWND window, int index) {
    WindowRecord* record = sdl_window::FindWindowRecord(window);
    if (record == nullptr) return 0;
    switch (index) {
        case GWL_STYLE:
            // WS_VISIBLE and WS_MINIMIZE are rebuilt from record state rather than stored in the
            // style.
            return static_cast<LONG>(record->style | (record->visible ? WS_VISIBLE : 0) |
                                     (record->minimized ? WS_MINIMIZE : 0));
        case GWL_EXSTYLE:
            return static_cast<LONG>(record->ex_style);
        case GWLP_USERDATA:
            // user_data is cut to LONG here. GetWindowLongPtrA returns it whole.
            return static_cast<LONG>(record->user_data);
        default:
            return 0;
    }
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
    WindowRecord* record = sdl_window::FindWindowRecord(window);
    if (record == nullptr) return 0;
    // The previous value is read before anything changes. Unknown indexes return 0 and change
    // nothing.
    const LONG previous = GetWindowLongA(window, index);
    switch (index) {
        case GWL_STYLE:
            // Setting WS_VISIBLE or WS_MINIMIZE through the style neither shows nor minimizes. A
            // style change can still enter or leave full screen through ApplySdlWindowState.
            record->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_MINIMIZE);
            sdl_window::ApplySdlWindowState(*record);
            return previous;
        case GWL_EXSTYLE:
            record->ex_style = static_cast<DWORD>(value);
            sdl_window::ApplySdlWindowState(*record);
            return previous;
        case GWLP_USERDATA:
            record->user_data = value;
            return previous;
        default:
            return 0;
    }
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
    WindowRecord* record = sdl_window::FindWindowRecord(window);
    if (record == nullptr) return 0;
    switch (index) {
        // The procedure is reachable only through the pointer-sized calls. Other indexes fall back
        // to the 32-bit handling.
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(record->procedure);
        case GWLP_USERDATA:
            return record->user_data;
        default:
            return GetWindowLongA(window, index);
    }
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    WindowRecord* record = sdl_window::FindWindowRecord(window);
    if (record == nullptr) return 0;
    const LONG_PTR previous = GetWindowLongPtrA(window, index);
    switch (index) {
        case GWLP_WNDPROC:
            // A zero procedure is refused: it returns 0 and keeps the current procedure.
            if (value == 0) return 0;
            record->procedure = reinterpret_cast<WNDPROC>(value);
            return previous;
        case GWLP_USERDATA:
            record->user_data = value;
            return previous;
        default:
            return SetWindowLongA(window, index, static_cast<LONG>(value));
    }
}

BOOL SetWindowTextA(HWND window, const char* text) {
    WindowRecord* record = sdl_window::FindWindowRecord(window);
    if (record == nullptr) return FALSE;
    // The record keeps the caller's bytes. Only SDL gets the text from Cp932ToUtf8Text, and a null
    // text becomes empty.
    record->title = text == nullptr ? "" : text;
    if (record->sdl != nullptr) SDL_SetWindowTitle(record->sdl, sdl_window::Cp932ToUtf8Text(record->title.c_str()).c_str());
    return TRUE;
}

int GetWindowTextA(HWND window, char* text, int size) {
    WindowRecord* record = sdl_window::FindWindowRecord(window);
    if (record == nullptr || text == nullptr || size <= 0) return 0;
    // Copies at most size - 1 bytes and always terminates the buffer. Example: title "Hello" with
    // size 3 gives "He" and returns 2.
    const int n = std::min<int>(size - 1, static_cast<int>(record->title.size()));
    std::memcpy(text, record->title.data(), static_cast<std::size_t>(n));
    text[n] = '\0';
    return n;
}

// Raises only a visible window. Neither g_active_window nor WM_ACTIVATE is touched.
BOOL BringWindowToTop(HWND window) {
    WindowRecord* record = sdl_window::FindWindowRecord(window);
    if (record == nullptr) return FALSE;
    if (record->sdl != nullptr && record->visible) SDL_RaiseWindow(record->sdl);
    return TRUE;
}

BOOL SetForegroundWindow(HWND window) { return BringWindowToTop(window); }

// Returns the window that was active before the call. The call itself only raises the window and
// does not change the active window.
HWND SetActiveWindow(HWND window) {
    if (sdl_window::FindWindowRecord(window) == nullptr) return nullptr;
    const HWND previous = g_active_window;
    BringWindowToTop(window);
    return previous;
}

HWND GetForegroundWindow() { return g_active_window; }

HWND GetActiveWindow() { return g_active_window; }

DWORD GetWindowThreadProcessId(HWND window, DWORD* process_id) {
    WindowRecord* record = sdl_window::FindWindowRecord(window);
    if (record == nullptr) return 0;
    // The process id comes from getpid. The thread id is the one recorded at creation.
    if (process_id != nullptr) *process_id = static_cast<DWORD>(getpid());
    return record->thread;
}

// Has no effect and always reports success.
BOOL AttachThreadInput(DWORD /*attach_thread*/, DWORD /*to_thread*/, BOOL /*attach*/) { return TRUE; }

// The region is ignored. The call succeeds for any window that resolves.
BOOL SetWindowRgn(HWND window, HRGN /*region*/, BOOL /*redraw*/) {
    return sdl_window::FindWindowRecord(window) != nullptr ? TRUE : FALSE;
}

namespace platform_hooks {

// Reads the title back from SDL, already as UTF-8, rather than from record.title. Fails when the
// record has no SDL window.
bool WindowSystemTitle(HWND window, std::string* utf8) {
    WindowRecord* record = sdl_window::FindWindowRecord(window);
    if (record == nullptr || record->sdl == nullptr || utf8 == nullptr) return false;
    *utf8 = SDL_GetWindowTitle(record->sdl);
    return true;
}

// Reports SDL's own view, which can differ from record.rect, for example the 1-pixel size floor or
// a desktop-sized full-screen window.
bool WindowSystemGeometry(HWND window, WindowSystemState* state) {
    WindowRecord* record = sdl_window::FindWindowRecord(window);
    if (record == nullptr || record->sdl == nullptr || state == nullptr) return false;
    SDL_GetWindowPosition(record->sdl, &state->x, &state->y);
    SDL_GetWindowSize(record->sdl, &state->width, &state->height);
    const Uint32 flags = SDL_GetWindowFlags(record->sdl);
    state->visible = (flags & SDL_WINDOW_SHOWN) != 0 && (flags & SDL_WINDOW_HIDDEN) == 0;
    // The whole SDL_WINDOW_FULLSCREEN_DESKTOP mask must match. SDL_WINDOW_FULLSCREEN alone does
    // not count.
    state->full_screen = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    state->bordered = (flags & SDL_WINDOW_BORDERLESS) == 0;
    state->topmost = (flags & SDL_WINDOW_ALWAYS_ON_TOP) != 0;
    return true;
}

}  // namespace platform_hooks
