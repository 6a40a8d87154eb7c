// Whether a display the environment names answers before any window is made: an X server
// through Xlib, a Wayland compositor through its socket. The X connection the probe opens
// is kept until a window is made: an X server that starts over when its last client
// leaves (Xvfb's default) would otherwise do so between the probe and the message box or
// the video that connect next, and refuse or drop them. Relies on the video state of
// sdl_video.cpp, Xlib and POSIX sockets.
#include <X11/Xlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>

#include "platform/display_hooks.h"
#include "platform/sdl/window_internal.h"

namespace {

std::mutex g_probe_mutex;
// The probe's connection and the display it was opened to; null when none is kept.
Display* g_probe = nullptr;
std::string g_probe_display;

void CloseProbeLocked() {
    if (g_probe == nullptr) return;
    XCloseDisplay(g_probe);
    g_probe = nullptr;
    g_probe_display.clear();
}

bool XServerAnswers() {
    const char* name = sdl_window::EnvText("DISPLAY");
    if (name == nullptr) return false;
    std::lock_guard<std::mutex> lock(g_probe_mutex);
    if (g_probe != nullptr && g_probe_display == name) return true;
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

bool DisplayAnswers() {
    if (IsHeadless()) return false;
    if (IsVideoUp()) return true;
    return XServerAnswers() || WaylandAnswers();
}

void EndDisplayProbe() {
    std::lock_guard<std::mutex> lock(g_probe_mutex);
    CloseProbeLocked();
}

}  // namespace sdl_window

bool platform_hooks::DisplayProbeAnswers() { return sdl_window::DisplayAnswers(); }
