// The test program's own `connect`, before the C library's, for every library the program
// loads: see refused_x_connection.h.
#include "tests/core/refused_x_connection.h"

#include <dlfcn.h>
#include <errno.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <time.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tests/support/test_limit.h"

namespace {

// Kept in memory shared with the processes forked later (SDL shows its message box from
// one), so that their openings count with the program's.
struct XOpeningState {
    std::atomic<int> refused{0};
    std::atomic<int> made{0};
    // The last opening began on the abstract socket and failed: the file's socket, tried
    // next, belongs to the same opening.
    std::atomic<bool> file_attempt_follows{false};
    // SendXOpeningsTo: the socket the openings go to (empty: none), for how long (ns; -1:
    // for ever) from when the first went there (monotonic clock, ns; 0: none yet), and how
    // many went there.
    char sent_to[sizeof(sockaddr_un::sun_path)] = {};
    std::atomic<std::int64_t> send_for_ns{0};
    std::atomic<std::int64_t> first_sent_ns{0};
    std::atomic<int> sent{0};
    std::atomic<XSocketsTaken> taken{XSocketsTaken::kBoth};
    std::atomic<XWritesMade> writes{XWritesMade::kAsTheyCome};
};
XOpeningState* g_openings = nullptr;

XOpeningState& SharedOpenings() {
    if (g_openings == nullptr) {
        void* shared = mmap(nullptr, sizeof(XOpeningState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED) std::abort();
        g_openings = new (shared) XOpeningState;
    }
    return *g_openings;
}

std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// True while the openings go to the other socket; the first that does starts the time.
bool SendingElsewhere(XOpeningState& openings) {
    if (openings.sent_to[0] == '\0') return false;
    const std::int64_t send_for = openings.send_for_ns;
    if (send_for < 0) return true;
    const std::int64_t now = MonotonicNs();
    std::int64_t first = 0;
    if (openings.first_sent_ns.compare_exchange_strong(first, now)) first = now;
    return now - first < send_for;
}

constexpr char kXSocketPrefix[] = "/tmp/.X11-unix/X";

enum class XSocket { kNone, kAbstract, kFile };

XSocket KindOf(const sockaddr* address, socklen_t length) {
    if (address == nullptr || address->sa_family != AF_UNIX) return XSocket::kNone;
    const auto* unix_address = reinterpret_cast<const sockaddr_un*>(address);
    const std::size_t path_length = length > offsetof(sockaddr_un, sun_path) ? length - offsetof(sockaddr_un, sun_path) : 0;
    const std::size_t prefix_length = sizeof kXSocketPrefix - 1;
    const char* path = unix_address->sun_path;
    if (path_length > prefix_length && path[0] == '\0' && std::memcmp(path + 1, kXSocketPrefix, prefix_length) == 0) {
        return XSocket::kAbstract;
    }
    if (path_length >= prefix_length && std::memcmp(path, kXSocketPrefix, prefix_length) == 0) return XSocket::kFile;
    return XSocket::kNone;
}

// True when `fd` is a connection to the other socket the openings are sent to.
bool ConnectedElsewhere(const XOpeningState& openings, int fd) {
    sockaddr_un peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sun_family != AF_UNIX) return false;
    const std::size_t path_length = length > offsetof(sockaddr_un, sun_path) ? length - offsetof(sockaddr_un, sun_path) : 0;
    const std::size_t sent_to_length = strnlen(openings.sent_to, sizeof openings.sent_to);
    return sent_to_length > 0 && path_length >= sent_to_length &&
           std::memcmp(peer.sun_path, openings.sent_to, sent_to_length) == 0 &&
           (path_length == sent_to_length || peer.sun_path[sent_to_length] == '\0');
}

// Waits until the other end of the connection `fd` has closed it, at most as long as the
// test may run.
void WaitForTheClose(int fd) {
    const int saved_errno = errno;
    const std::int64_t deadline = MonotonicNs() + std::int64_t{TestWaitMs()} * 1000000;
    for (;;) {
        const std::int64_t left_ms = (deadline - MonotonicNs()) / 1000000;
        if (left_ms <= 0) break;
        pollfd closed{fd, POLLRDHUP, 0};
        const int polled = poll(&closed, 1, static_cast<int>(left_ms));
        if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
        break;
    }
    errno = saved_errno;
}

}  // namespace

void RefuseXOpening(int number) {
    XOpeningState& openings = SharedOpenings();
    openings.made = 0;
    openings.file_attempt_follows = false;
    openings.refused = number;
}

int XOpeningsMade() { return g_openings != nullptr ? g_openings->made.load() : 0; }

void SendXOpeningsTo(const std::string& path, int ms, XSocketsTaken taken, XWritesMade writes) {
    XOpeningState& openings = SharedOpenings();
    openings.taken = taken;
    openings.writes = writes;
    if (path.size() >= sizeof openings.sent_to) std::abort();
    std::memcpy(openings.sent_to, path.c_str(), path.size() + 1);
    openings.sent = 0;
    openings.first_sent_ns = 0;
    openings.send_for_ns = ms < 0 ? -1 : std::int64_t{ms} * 1000000;
}

int XOpeningsSent() { return g_openings != nullptr ? g_openings->sent.load() : 0; }

extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
    using Connect = int (*)(int, const sockaddr*, socklen_t);
    static const auto next_connect = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    const XSocket kind = KindOf(address, length);
    if (kind == XSocket::kNone || g_openings == nullptr) return next_connect(fd, address, length);
    XOpeningState& openings = *g_openings;
    const bool same_opening = kind == XSocket::kFile && openings.file_attempt_follows.exchange(false);
    openings.file_attempt_follows = false;
    const int number = same_opening ? openings.made.load() : ++openings.made;
    int result = -1;
    if (number == openings.refused || openings.refused == kEveryXOpening) {
        errno = ECONNREFUSED;
    } else if (SendingElsewhere(openings)) {
        const XSocketsTaken taken = openings.taken;
        if ((taken == XSocketsTaken::kAbstractOnly && kind != XSocket::kAbstract) ||
            (taken == XSocketsTaken::kFileOnly && kind != XSocket::kFile)) {
            errno = ECONNREFUSED;
        } else {
            sockaddr_un elsewhere{};
            elsewhere.sun_family = AF_UNIX;
            std::memcpy(elsewhere.sun_path, openings.sent_to, sizeof elsewhere.sun_path);
            result = next_connect(fd, reinterpret_cast<const sockaddr*>(&elsewhere), sizeof elsewhere);
            ++openings.sent;
        }
    } else {
        result = next_connect(fd, address, length);
    }
    if (result != 0 && kind == XSocket::kAbstract) openings.file_attempt_follows = true;
    return result;
}

// The client library writes a connection's set-up and requests with writev.
extern "C" ssize_t writev(int fd, const iovec* vector, int count) {
    using Writev = ssize_t (*)(int, const iovec*, int);
    static const auto next_writev = reinterpret_cast<Writev>(dlsym(RTLD_NEXT, "writev"));
    if (g_openings != nullptr && g_openings->writes == XWritesMade::kAfterTheServerClosed &&
        ConnectedElsewhere(*g_openings, fd)) {
        WaitForTheClose(fd);
    }
    return next_writev(fd, vector, count);
}
