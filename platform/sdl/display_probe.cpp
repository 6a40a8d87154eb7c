// Whether a display the environment names answers before any window is made: an X server
// through Xlib, a Wayland compositor through its socket; and the wait for a display that
// refuses an opening: short, or for seconds while the X server drops connections as it
// starts over. The X connection the probe opens is kept until a window is made:
// an X server that starts over when its last client leaves (Xvfb's default) would otherwise
// do so between the probe and the message box or the video that connect next, and refuse
// or drop them. Relies on the video state of sdl_video.cpp, the connection set up by hand
// of x_connection_setup.cpp, Xlib, POSIX sockets and signals, and the kernel's account of a
// thread's pending signals (/proc).
#include <X11/Xlib.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

// Whether SIGPIPE is pending for the calling thread alone: in the set of the signals sent to
// it (the SIGPIPE of its own writes, a tgkill), not the process's (a kill), as the kernel
// shows that set in /proc/thread-self/status (SigPnd, signal n at bit n - 1). `read` is false
// where that cannot be read; sigpending tells only whether it is pending in either set.
struct ThreadPipeSignal {
    bool read = false;
    bool pending = false;
};

ThreadPipeSignal ReadThreadPipeSignal() {
    ThreadPipeSignal found;
    const int fd = open("/proc/thread-self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return found;
    char text[8192];
    std::size_t length = 0;
    while (length < sizeof text - 1) {
        const ssize_t n = read(fd, text + length, sizeof text - 1 - length);
        if (n > 0) {
            length += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fd);
    text[length] = '\0';
    constexpr char kField[] = "\nSigPnd:";
    const char* at = std::strstr(text, kField);
    if (at == nullptr) return found;
    const char* mask_text = at + sizeof kField - 1;
    char* end = nullptr;
    const unsigned long long mask = std::strtoull(mask_text, &end, 16);
    if (end == mask_text) return found;
    found.read = true;
    found.pending = (mask >> (SIGPIPE - 1) & 1) != 0;
    return found;
}

// While it lives, SIGPIPE is blocked for the calling thread. A server that closes each
// connection soon after it takes it (one starting over) may close it just before the client
// library writes the connection's set-up; the write then fails with EPIPE and raises SIGPIPE
// for the writing thread, which would otherwise end the program without a word. When it
// goes, the SIGPIPE such a write raised is taken back from the thread's own set; nothing is
// taken when one was pending there already (the program's own, kept for it: a write's joins
// it). One sent to the thread otherwise meanwhile (a tgkill, another process's or the
// program's) is taken with it and sent to the thread again as it came, with its sender. The
// process's set is left alone: a kill the program got meanwhile waits there, as it was sent,
// for whichever of its threads takes it first (this one, as soon as SIGPIPE is unblocked
// again, or one waiting for it in sigwait, which had it at once). SIGPIPE is unblocked again
// unless it was blocked before. The program's disposition of the signal is never touched: a
// game that handles SIGPIPE for its own pipes still gets it for them.
// Where the thread's own set cannot be read (no /proc), the pending SIGPIPEs of both sets are
// taken, unless one was pending already, and those its writes did not raise sent again
// (SendAgain); so too where it was read when the guard came but cannot be when it goes (the
// descriptor table filled meanwhile, or /proc gone).
class PipeSignalHeld {
public:
    PipeSignalHeld() {
        const int saved_errno = errno;
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t before;
        pthread_sigmask(SIG_BLOCK, &pipe_, &before);
        blocked_before_ = sigismember(&before, SIGPIPE) == 1;
        const ThreadPipeSignal thread = ReadThreadPipeSignal();
        own_set_read_ = thread.read;
        pending_before_ = thread.read ? thread.pending : Pending();
        errno = saved_errno;
    }
    ~PipeSignalHeld() {
        const int saved_errno = errno;
        siginfo_t kept[2];
        int kept_count = 0;
        bool from_the_thread = own_set_read_;
        if (!pending_before_) {
            kept_count = own_set_read_ ? TakeBackFromTheThread(kept) : -1;
            if (kept_count < 0) {
                from_the_thread = false;
                kept_count = TakeBackFromBoth(kept);
            }
        }
        if (!blocked_before_) pthread_sigmask(SIG_UNBLOCK, &pipe_, nullptr);
        for (int i = 0; i < kept_count; ++i) SendAgain(kept[i], from_the_thread);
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
    // process, and a tgkill (raise too) is told by its code, SI_TKILL.
    static bool RaisedByOwnWrite(const siginfo_t& info) { return info.si_code == SI_USER && info.si_pid == getpid(); }

    // Takes one pending SIGPIPE, the thread's own first, then the process's; false when none
    // was. By the system call itself: the C library's sigtimedwait tells SI_TKILL as SI_USER.
    bool TakeOne(siginfo_t* info) {
        for (;;) {
            *info = siginfo_t{};
            const timespec now{0, 0};
            if (syscall(SYS_rt_sigtimedwait, &pipe_, info, &now, kKernelSignalSetBytes) >= 0) return true;
            if (errno != EINTR) return false;
        }
    }

    // Takes the SIGPIPEs pending in the thread's own set (one at a time: the set holds a
    // signal of this kind once), not the process's: those its writes raised are dropped, the
    // others put in `kept` (two at most), to be sent again once all are taken. -1, nothing
    // taken, where the set cannot be read at first; a later read that fails ends the taking,
    // as the set then holds no other SIGPIPE that the thread's writes raised.
    int TakeBackFromTheThread(siginfo_t* kept) {
        int kept_count = 0;
        for (int taken = 0; taken < 2; ++taken) {
            const ThreadPipeSignal thread = ReadThreadPipeSignal();
            if (!thread.read && taken == 0) return -1;
            if (!thread.pending) break;
            siginfo_t info;
            if (!TakeOne(&info)) break;
            if (!RaisedByOwnWrite(info)) kept[kept_count++] = info;
        }
        return kept_count;
    }

    // Without the thread's own set read: takes the SIGPIPEs pending for the thread and for
    // the process (a signal of this kind is pending at most once in each), those its writes
    // raised dropped and the others put in `kept` as above.
    int TakeBackFromBoth(siginfo_t* kept) {
        int kept_count = 0;
        for (int taken = 0; taken < 2 && Pending(); ++taken) {
            siginfo_t info;
            if (!TakeOne(&info)) break;  // taken by another thread meanwhile
            if (!RaisedByOwnWrite(info)) kept[kept_count++] = info;
        }
        return kept_count;
    }

    // Sends a SIGPIPE taken back that the thread's writes did not raise again, once the mask
    // is restored, so that the kernel hands it over as it would have when it came. One from
    // the thread's own set (`from_the_thread`), or sent to the thread (tgkill, SI_TKILL), goes
    // back to the thread as it came, with its sender: the program finds it as it was sent.
    // Only where the thread's own set cannot be read is one sent to the process taken back:
    // it goes to the process again, with its sender's process and user as it told them, for
    // any of its threads to take. The kernel lets a thread send a signal that names another
    // sender with the code of a kill (SI_USER, or any code of 0 and over) only to itself, or
    // to the process from its main thread, whose id is the process's; one with a queued
    // signal's code (SI_QUEUE, or any code below 0 but SI_TKILL's) any thread may send to
    // the process. So the program finds one sent to it there:
    // - by kill, held on the main thread (the engine's entries are called there): as it was
    //   sent, SI_USER with the sender's process and user;
    // - by kill, held on another thread: as queued by the sender, SI_QUEUE with the sender's
    //   process and user and a value of 0 (a handler without SA_SIGINFO, sigwait and
    //   signalfd's signal number see no difference; si_code tells it);
    // - by sigqueue (SI_QUEUE): as it was sent, its value too, whatever the thread.
    static void SendAgain(siginfo_t info, bool from_the_thread) {
        const pid_t process = getpid();
        const pid_t thread = static_cast<pid_t>(syscall(SYS_gettid));
        if (from_the_thread || info.si_code == SI_TKILL) {
            syscall(SYS_rt_tgsigqueueinfo, process, thread, SIGPIPE, &info);
            return;
        }
        if (info.si_code >= 0 && thread != process) {
            info.si_code = SI_QUEUE;
            info.si_value = sigval{};
        }
        syscall(SYS_rt_sigqueueinfo, process, SIGPIPE, &info);
    }

    // The size of the kernel's signal set, which the system calls on signal sets are told.
    static constexpr std::size_t kKernelSignalSetBytes = _NSIG / 8;

    sigset_t pipe_{};
    bool blocked_before_ = false;
    bool own_set_read_ = false;
    // SIGPIPE was pending before: in the thread's own set, or (without it read) in either.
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

void platform_hooks::HoldPipeSignalDuring(void (*during)()) {
    const PipeSignalHeld pipe_signal_held;
    during();
}
