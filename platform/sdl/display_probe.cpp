// Whether a display the environment names answers before any window is made: an X server
// through Xlib, a Wayland compositor through its socket; and the short wait for a display
// that refuses an opening. The X connection the probe opens is kept until a window is made:
// an X server that starts over when its last client leaves (Xvfb's default) would otherwise
// do so between the probe and the message box or the video that connect next, and refuse
// or drop them. Relies on the video state of sdl_video.cpp, Xlib and POSIX sockets.
#include <X11/Xlib.h>
#include <errno.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>

#include "platform/display_hooks.h"
#include "platform/sdl/window_internal.h"

namespace {

// An X server that starts over (its last client gone) refuses or drops the openings that
// meet it for a few tens of milliseconds; an opening is tried again for this long in all
// before the display counts as not answering, pausing this long between tries.
// The real time is meant (the display is waited for), not the program's clock.
constexpr std::int64_t kDisplayWaitLimitMs = 400;
constexpr long kDisplayRetryPauseMs = 10;

std::mutex g_wait_mutex;
// The displays named (sdl_window::DisplaysNamed) when an opening was refused through a whole
// wait; the openings that follow on them are tried once each, until one succeeds, so that a
// start with no display at all waits once.
std::string g_display_waited_out;

std::mutex g_probe_mutex;
// The probe's connection and the display it was opened to; null when none is kept.
Display* g_probe = nullptr;
std::string g_probe_display;
// The connection being closed by CloseProbeLocked, and the I/O error handler it replaced.
Display* g_closing = nullptr;
XIOErrorHandler g_other_io_errors = nullptr;

std::int64_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void PauseBetweenTries() {
    timespec pause{0, kDisplayRetryPauseMs * 1000000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// True while the server at the other end of `display` keeps its connection: reading ahead
// without taking anything finds data or nothing yet, never the end.
bool ConnectionAlive(Display* display) {
    char byte = 0;
    for (;;) {
        const ssize_t n = recv(ConnectionNumber(display), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Xlib reports a broken connection on standard error and then ends the program; for the
// probe's connection, whose server may have gone, neither.
int QuietIOError(Display* display) {
    if (display != g_closing && g_other_io_errors != nullptr) return g_other_io_errors(display);
    return 0;
}
void ReturnFromIOError(Display* /*display*/, void* /*data*/) {}

void CloseProbeLocked() {
    if (g_probe == nullptr) return;
    // Closing talks to the server: a server that has gone (stopped, or replaced by another
    // on the same display) makes that an I/O error, which is let pass here.
    XSetIOErrorExitHandler(g_probe, ReturnFromIOError, nullptr);
    g_closing = g_probe;
    g_other_io_errors = XSetIOErrorHandler(QuietIOError);
    XCloseDisplay(g_probe);
    XSetIOErrorHandler(g_other_io_errors);
    g_closing = nullptr;
    g_probe = nullptr;
    g_probe_display.clear();
}

bool XServerAnswers() {
    const char* name = sdl_window::EnvText("DISPLAY");
    if (name == nullptr) return false;
    std::lock_guard<std::mutex> lock(g_probe_mutex);
    // The kept connection answers for its display while its server keeps it.
    if (g_probe != nullptr && g_probe_display == name && ConnectionAlive(g_probe)) return true;
    CloseProbeLocked();
    g_probe = XOpenDisplay(name);
    if (g_probe == nullptr) return false;
    g_probe_display = name;
    return true;
}

// WAYLAND_DISPLAY is a socket path, absolute or under XDG_RUNTIME_DIR.
bool WaylandAnswers() {
    const char* name = sdl_window::EnvText("WAYLAND_DISPLAY");
    if (name == nullptr) return false;
    std::string path = name;
    if (name[0] != '/') {
        const char* runtime = sdl_window::EnvText("XDG_RUNTIME_DIR");
        if (runtime == nullptr) return false;
        path = std::string(runtime) + "/" + name;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path)) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int socket_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_fd < 0) return false;
    const bool answered = connect(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(socket_fd);
    return answered;
}

}  // namespace

namespace sdl_window {

bool OpenWhileDisplayRefuses(const std::function<bool()>& open) {
    const std::string named = DisplaysNamed();
    bool waited_out = false;
    {
        std::lock_guard<std::mutex> lock(g_wait_mutex);
        waited_out = g_display_waited_out == named;
    }
    const std::int64_t deadline = MonotonicMs() + kDisplayWaitLimitMs;
    bool opened = open();
    while (!opened && !waited_out && MonotonicMs() < deadline) {
        PauseBetweenTries();
        opened = open();
    }
    std::lock_guard<std::mutex> lock(g_wait_mutex);
    if (opened) {
        g_display_waited_out.clear();
    } else {
        g_display_waited_out = named;
    }
    return opened;
}

const char* ProbedVideoDriver() {
    if (EnvText("DISPLAY") == nullptr && EnvText("WAYLAND_DISPLAY") == nullptr) return nullptr;
    const char* found = nullptr;
    OpenWhileDisplayRefuses([&] {
        found = XServerAnswers() ? "x11" : WaylandAnswers() ? "wayland" : nullptr;
        return found != nullptr;
    });
    return found;
}

bool DisplayAnswers() {
    if (IsHeadless()) return false;
    if (IsVideoUp()) return true;
    return ProbedVideoDriver() != nullptr;
}

void EndDisplayProbe() {
    std::lock_guard<std::mutex> lock(g_probe_mutex);
    CloseProbeLocked();
}

}  // namespace sdl_window

bool platform_hooks::DisplayProbeAnswers() { return sdl_window::DisplayAnswers(); }
