// Whether a display the environment names answers before any window is made: an X server
// through Xlib, a Wayland compositor through its socket; and the wait for a display that
// refuses an opening: short, or for seconds while the X server drops connections as it
// starts over. The X connection the probe opens is kept until a window is made:
// an X server that starts over when its last client leaves (Xvfb's default) would otherwise
// do so between the probe and the message box or the video that connect next, and refuse
// or drop them. Relies on the video state of sdl_video.cpp, the connection set up by hand
// of x_connection_setup.cpp, Xlib, POSIX sockets and signals.
#include <X11/Xlib.h>
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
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

// An opening that fails is tried again for this long in all before the display counts as
// not answering, pausing this long between tries: where nothing listens on the display's
// socket (a server starting up makes it in a moment), where the server answers the
// connection's set-up with a refusal, and where no X display is named (a Wayland compositor
// does not start over when its clients leave).
// The real time is meant (the display is waited for), not the program's clock.
constexpr std::int64_t kDisplayWaitLimitMs = 400;
constexpr long kDisplayRetryPauseMs = 10;
// While the X display's socket takes connections and the server drops them before it
// answers their set-up, the server is starting over (its last client gone), and the opening
// is tried for this long. At idle that lasts tens of milliseconds; on a busy machine, with
// another program's client coming and going, openings were seen dropped for 1.2 s on end
// at a load of 60 on 8 cores, and one failed opening there can itself take a third of a
// second. Ten seconds leave a wide margin over that, and a server that drops every
// connection for ever costs a start this wait once (the openings after it are tried once).
constexpr std::int64_t kStartingOverWaitLimitMs = 10000;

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

// While it lives, SIGPIPE is blocked for the calling thread. A server that closes each
// connection soon after it takes it (one starting over) may close it just before the client
// library writes the connection's set-up; the write then fails with EPIPE and raises SIGPIPE
// for the writing thread, which would otherwise end the program without a word. When it
// goes, the SIGPIPE such a write raised is taken back, and one that another process sent
// meanwhile (kill) is sent again to this thread, with what it told (its sender), so that it
// reaches the program as it would have; nothing is taken when a SIGPIPE was pending already
// (the program's own, kept for it). SIGPIPE is then unblocked again unless it was blocked
// before. The program's disposition of the signal is never touched: a game that handles
// SIGPIPE for its own pipes still gets it for them.
class PipeSignalHeld {
public:
    PipeSignalHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t before;
        pthread_sigmask(SIG_BLOCK, &pipe_, &before);
        blocked_before_ = sigismember(&before, SIGPIPE) == 1;
        pending_before_ = Pending();
    }
    ~PipeSignalHeld() {
        const int saved_errno = errno;
        if (!pending_before_) TakeBackOwnWrites();
        if (!blocked_before_) pthread_sigmask(SIG_UNBLOCK, &pipe_, nullptr);
        errno = saved_errno;
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    static bool Pending() {
        sigset_t pending;
        sigemptyset(&pending);
        return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }

    // The kernel sends the SIGPIPE of a write to a closed connection to the writing thread,
    // as a kill (SI_USER) from the writing process itself; another process's kill names that
    // process.
    static bool RaisedByOwnWrite(const siginfo_t& info) { return info.si_code == SI_USER && info.si_pid == getpid(); }

    // Takes the SIGPIPEs pending for this thread and for the process (a signal of this kind
    // is pending at most once in each) and sends those of other processes again, once both
    // are taken, so that they are not taken twice.
    void TakeBackOwnWrites() {
        siginfo_t others[2];
        int other_count = 0;
        for (int taken = 0; taken < 2 && Pending();) {
            siginfo_t info{};
            const timespec now{0, 0};
            if (sigtimedwait(&pipe_, &info, &now) < 0) {
                if (errno == EINTR) continue;
                break;  // taken by another thread meanwhile
            }
            ++taken;
            if (!RaisedByOwnWrite(info)) others[other_count++] = info;
        }
        // Sent to this thread, where SIGPIPE is still blocked, so that it waits for the mask's
        // restore: the kernel lets a thread send a signal that names another sender only to
        // itself.
        for (int i = 0; i < other_count; ++i) {
            syscall(SYS_rt_tgsigqueueinfo, getpid(), static_cast<pid_t>(syscall(SYS_gettid)), SIGPIPE, &others[i]);
        }
    }

    sigset_t pipe_{};
    bool blocked_before_ = false;
    bool pending_before_ = false;
};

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
    // on the same display) makes that an I/O error, which is let pass here, and the write to
    // its closed end must not end the program by SIGPIPE.
    const PipeSignalHeld pipe_signal_held;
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

// The X display the openings reach: DISPLAY, unless SDL_VIDEODRIVER asks for drivers by
// name and X11's is not among them. SDL tries the drivers of the list in turn, so an
// opening that failed with X11's on the list ("wayland,x11" where no compositor runs) has
// reached the X display.
const char* XDisplayOpened() {
    if (sdl_window::EnvText("SDL_VIDEODRIVER") != nullptr && !sdl_window::DriverAskedFor("x11")) return nullptr;
    return sdl_window::EnvText("DISPLAY");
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

std::int64_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool OpenWhileDisplayRefuses(const std::function<bool()>& open) {
    const std::string named = DisplaysNamed();
    bool waited_out = false;
    {
        std::lock_guard<std::mutex> lock(g_wait_mutex);
        waited_out = g_display_waited_out == named;
    }
    // Every try of the opening holds SIGPIPE back (PipeSignalHeld): the program's, SDL's and
    // the client library's writes of a connection's set-up meet servers that have closed it.
    const auto try_open = [&] {
        const PipeSignalHeld pipe_signal_held;
        return open();
    };
    const std::int64_t begun = MonotonicMs();
    bool opened = try_open();
    // After each failed opening a connection of the program's own is set up by hand, to
    // tell a server starting over (it drops the connection) from one that answers or from
    // none. One it accepts is kept through the next try, so that the server, which has a
    // client then, does not start over again in between; when the server keeps it through a
    // failed opening, that opening failed for a reason of its own, and is tried as where
    // the server answers.
    XSetUpConnection own;
    bool failed_while_kept = false;
    while (!opened && !waited_out) {
        bool starting_over = false;
        if (!failed_while_kept && own.Kept()) {
            failed_while_kept = true;
        } else if (!failed_while_kept) {
            const XSetUp set_up = own.Try(XDisplayOpened(), begun + kStartingOverWaitLimitMs);
            starting_over = set_up == XSetUp::kDropped || set_up == XSetUp::kAccepted;
        }
        const std::int64_t limit = starting_over ? kStartingOverWaitLimitMs : kDisplayWaitLimitMs;
        if (MonotonicMs() >= begun + limit) break;
        PauseBetweenTries();
        opened = try_open();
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
