// Shared state of the SDL window units: the class and window tables, the message
// queues, the video subsystem reference and the input-method state of each window.
// Only platform/sdl/*.cpp include it; everything here runs on the window thread unless
// a comment says otherwise.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/window.h"

// Device contexts are plain records: the screen's and one per window.
struct DeviceContextObject {
    int kind;  // 1 screen, 2 window
    HWND window;
};

namespace sdl_window {

// The real time in milliseconds on the monotonic clock, for the display waits (not the
// program's clock, which tests may drive by hand).
std::int64_t MonotonicMs();

constexpr int kMaxClasses = 16;
constexpr int kMaxWindows = 16;
// A class name pointer below kAtomLimit is an atom; registered classes get atoms from
// kFirstClassAtom up.
constexpr std::uintptr_t kAtomLimit = 0x10000;
constexpr ATOM kFirstClassAtom = 0xC000;

struct ClassRecord {
    bool used = false;
    ATOM atom = 0;
    std::string name;  // CP932, compared without case
    UINT style = 0;
    WNDPROC procedure = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    int window_count = 0;
};

// Input-method state of one window: what ImmGetCompositionStringA reads.
struct ImeState {
    bool enabled = true;  // WINNLSEnableIME
    bool open = false;    // ImmSetOpenStatus / ImmGetOpenStatus
    std::string composition;  // CP932
    LONG cursor = 0;          // bytes into the composition
    std::string result;       // CP932
    bool composing_queued = false;  // translation side: a composition was announced
};

struct WindowRecord {
    bool used = false;
    HWND handle = nullptr;
    int class_index = -1;
    WNDPROC procedure = nullptr;
    DWORD style = 0;  // without WS_VISIBLE; visibility is `visible`
    DWORD ex_style = 0;
    LONG_PTR user_data = 0;
    HWND parent = nullptr;
    HMENU menu = nullptr;
    std::string title;  // CP932
    RECT rect{};        // screen coordinates; the frame is zero, so this is the client too
    bool visible = false;
    bool minimized = false;
    bool active = false;
    bool shown_once = false;
    bool destroying = false;
    bool invalid = false;
    RECT invalid_rect{};  // client coordinates
    bool full_screen = false;  // SDL window is full-screen desktop
    SDL_Window* sdl = nullptr;
    Uint32 sdl_id = 0;
    DWORD thread = 0;
    int lock_fd = -1;
    DeviceContextObject dc{2, nullptr};
    ImeState ime;
};

// ---- tables (window_objects.cpp, window_classes.cpp) ----------------------------------
ClassRecord* ClassAt(int index);
int FindClassIndex(const char* class_name);  // name or atom; -1 when not registered
WindowRecord* FindWindowRecord(HWND window);   // null for a missing or destroyed window
WindowRecord* FindWindowBySdlId(Uint32 sdl_id);
WindowRecord* WindowAt(int index);  // null for an unused slot
// Safe from any thread: whether the handle names a live window.
bool IsLiveWindowHandle(HWND window);
// Activation change as the window system reports it (focus events, injection): sends
// nothing when the state already holds; queues WM_ACTIVATE otherwise.
void QueueActivationChange(WindowRecord& record, bool active, bool minimized);
// Applies the style's border, resizing, stacking and full-screen state to the SDL window.
void ApplySdlWindowState(WindowRecord& record);
// The window's SDL window made able to show OpenGL: itself when it is, else a new SDL
// window with SDL_WINDOW_OPENGL in its place (same title, place, size, style, visibility);
// null (the old one kept) when none can be made.
SDL_Window* GlCapableSdlWindow(WindowRecord& record);
// A full-screen window is one over the whole screen that the window manager makes of it.
// On an X display where none runs, this moves and sizes the window's system window over
// the screen its SDL window is on; it does nothing anywhere else, nor for a window that
// is not full screen.
void CoverScreenWhereUnmanaged(const WindowRecord& record);
void ClearActiveIf(HWND window);
HWND ActiveWindow();
// Lets go of the class's lock when a search holds it for a window not yet made (the
// class unregistered, or its registration failed; window_classes.cpp); a lock that
// windows hold stays.
void LetGoOfClassReservation(const char* class_name);

// ---- queue (message_queue.cpp) --------------------------------------------------------
// A window-system input message with what travels with it: typed text for
// TranslateMessage, or the composition snapshot an IME message carries.
struct InputPayload {
    std::string text;  // CP932 bytes typed with a key message
    bool ime = false;
    std::string composition;
    LONG cursor = 0;
    std::string result;
};
void QueueInputMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, InputPayload payload = {});
// Attaches typed text to the newest queued key-down of the window when nothing else was
// queued after it; false when there is no such message.
bool AttachTextToLastKey(HWND window, const std::string& cp932);
// Drops every queued and posted message and every timer of a window.
void ForgetWindowMessages(HWND window);
void InvalidateWholeWindow(WindowRecord& record);

// ---- window-system events (sdl_event_translation.cpp) --------------------------------
// Moves every pending SDL event into the input queue; only on the video thread.
void DrainSdlEvents();
// Cursor position kept for headless drivers and full-screen mapping.
void SetTrackedCursor(int x, int y);
POINT TrackedCursor();

// ---- video (sdl_video.cpp) ----------------------------------------------------------------
// An environment variable's value, or null when it is unset or empty.
const char* EnvText(const char* name);
// True when SDL_VIDEODRIVER names `driver`, read as SDL reads it: a comma-separated list of
// names, each taken in any case (SDL tries them in turn).
bool DriverAskedFor(const char* driver);
// Reference-counted SDL video subsystem: each window holds one reference. False when
// no display could be opened, or SDL found only a driver that shows nothing and
// SDL_VIDEODRIVER did not ask for it; VideoFailureText then says why, for the player.
// Unless SDL_VIDEODRIVER names a driver, SDL is asked for the driver of the display the
// probe found (ProbedVideoDriver), and not started at all where no display answers. A
// start that the display refuses is tried again as OpenWhileDisplayRefuses tries.
bool AcquireVideo();
const std::string& VideoFailureText();
void ReleaseVideo();
bool IsVideoUp();
bool IsVideoThread();
// True for drivers without a display (dummy, offscreen); before video is up, also when
// the environment names no display.
bool IsHeadless();
// The displays the environment names, as the driver asked for and the display names.
std::string DisplaysNamed();
// ---- display (display_probe.cpp) --------------------------------------------------------
// Runs `open`, an opening of the display (the probe's, a message box's, the video's), and
// again while it fails, pausing between tries: an X server that starts over when its last
// client leaves drops the openings that meet it, for a moment when the machine is idle and
// for a second or more when it is busy. While the X display's socket takes connections and
// the server drops them (XSetUpConnection), the opening is tried for seconds; where nothing
// listens, the server answers with a refusal of its own, or no X display is named, for
// well under a second. Once an opening failed through a whole wait, those that follow on
// the same displays named are tried once each until one succeeds. Each try holds SIGPIPE
// back from the calling thread (a write to a connection the server closed fails instead of
// ending the program); the program's own SIGPIPE handling is left as it was, and a SIGPIPE
// that another process sends meanwhile reaches the program when the try ends. Runs on any
// thread.
bool OpenWhileDisplayRefuses(const std::function<bool()>& open);
// True when something can be shown: video is up on a driver with a display, or, before
// that, the X server or Wayland compositor the environment names answers (waited for as
// OpenWhileDisplayRefuses waits). The X server's connection is kept from the first answer
// until EndDisplayProbe, so that the server always has a client of the program's between
// the probe and the window; a kept connection whose server has gone is dropped, quietly,
// and the display opened afresh.
bool DisplayAnswers();
// The video driver for the display that answers, as DisplayAnswers asks it before video is
// up: "x11" or "wayland"; null when none answers.
const char* ProbedVideoDriver();
// Closes the probe's X connection; called once a window holds the video.
void EndDisplayProbe();
// ---- X connection set-up (x_connection_setup.cpp) ----------------------------------------
// What the X server of a local display name (":N", "unix:N") did with a connection of the
// program's own, set up by hand.
enum class XSetUp {
    kNotTried,        // not a local display name: nothing is known
    kNothingListens,  // no socket, or one that refuses the connection
    kRefused,         // the server answered the set-up with a refusal (authorization, ...)
    kDropped,         // the server took the connection and ended it, or gave no answer in time
    kAccepted,        // the server accepted the set-up: the connection is kept
};
// A connection set up by hand to tell why an opening of the display failed; an accepted one
// is kept (the server then has a client and does not start over) until Try, Close or the
// object's end.
class XSetUpConnection {
public:
    XSetUpConnection() = default;
    ~XSetUpConnection();
    XSetUpConnection(const XSetUpConnection&) = delete;
    XSetUpConnection& operator=(const XSetUpConnection&) = delete;
    // Connects to the display named and sets the connection up, waiting for the server's
    // answer until `deadline_ms` of the monotonic clock. Closes a connection kept before.
    XSetUp Try(const char* display_name, std::int64_t deadline_ms);
    // True while an accepted connection is kept and its server has not ended it.
    bool Kept();
    void Close();

private:
    int fd_ = -1;
};
// Desktop size of the first display (or the test override); false when unknown, and
// VideoFailureText then says why. Read with the video up; while it is down, the size last
// read on the display the environment names answers without a video start of its own.
bool DesktopSize(int* width, int* height);
// The cursor and screen-saver switches, applied whenever video is up.
void ApplyCursorState();
void ApplyScreenSaverState();
bool CursorImageHidden();

// ---- text (sdl_event_translation.cpp) ----------------------------------------------------
std::string Utf8ToCp932Text(const char* utf8, std::size_t length);
std::string Cp932ToUtf8Text(const char* cp932);

}  // namespace sdl_window
