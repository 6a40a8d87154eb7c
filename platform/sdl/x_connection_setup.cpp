// A connection of the program's own to the X server a local display name (":N") names, set
// up by hand, for telling why an opening of the display failed: nothing listens on the
// display's socket; the server answered the set-up with a refusal of its own (authorization
// required, say); or the server took the connection and dropped it before it answered, as a
// server starting over does. The set-up request carries the MIT-MAGIC-COOKIE-1 that the
// X authority file holds for the display, as the client library sends it. Relies on POSIX
// sockets and libXau.
#include <X11/Xauth.h>
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/sdl/window_internal.h"

namespace {

constexpr char kXSocketFolder[] = "/tmp/.X11-unix/X";
constexpr char kCookieName[] = "MIT-MAGIC-COOKIE-1";

// The display number of a local display name: ":N", "unix:N", each maybe with a screen
// (".S"); -1 for any other (a host reached over the network, a socket path), which is not
// tried.
int LocalDisplayNumber(const std::string& name) {
    const std::size_t colon = name.find(':');
    if (colon == std::string::npos) return -1;
    const std::string host = name.substr(0, colon);
    if (!host.empty() && host != "unix") return -1;
    int number = 0;
    std::size_t at = colon + 1;
    const std::size_t digits_from = at;
    for (; at < name.size() && name[at] >= '0' && name[at] <= '9' && at - digits_from < 5; ++at) {
        number = number * 10 + (name[at] - '0');
    }
    if (at == digits_from) return -1;
    if (at < name.size() && name[at] != '.') return -1;
    return number;
}

// A stream connection to the display's socket: the abstract one first, then the file, as the
// client library tries them; -1 when neither takes it.
int ConnectToDisplaySocket(int number) {
    const std::string path = kXSocketFolder + std::to_string(number);
    for (const bool abstract : {true, false}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t at = abstract ? 1 : 0;
        if (at + path.size() >= sizeof address.sun_path) return -1;
        std::memcpy(address.sun_path + at, path.data(), path.size());
        const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + path.size());
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) return fd;
        close(fd);
    }
    return -1;
}

// The 16-bit number `value`, low byte first.
std::string Card16(std::size_t value) {
    return {static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff)};
}

// `bytes` with zeros to a multiple of 4.
std::string Padded(std::string bytes) {
    bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
    return bytes;
}

// The set-up request, low byte first, for protocol 11.0, with the display's cookie from the
// X authority file where it holds one (found as the client library finds it: the local
// family, this host's name, the display's number).
std::string SetUpRequest(int number) {
    std::string name;
    std::string data;
    char host[256] = {};
    const std::string display = std::to_string(number);
    if (gethostname(host, sizeof host - 1) == 0) {
        char* names[] = {const_cast<char*>(kCookieName)};
        const int name_lengths[] = {static_cast<int>(sizeof kCookieName - 1)};
        Xauth* found = XauGetBestAuthByAddr(FamilyLocal, std::strlen(host), host, display.size(), display.c_str(), 1,
                                            names, name_lengths);
        if (found != nullptr) {
            name.assign(found->name, found->name_length);
            data.assign(found->data, found->data_length);
            XauDisposeAuth(found);
        }
    }
    return std::string{'l', '\0'} + Card16(11) + Card16(0) + Card16(name.size()) + Card16(data.size()) +
           std::string(2, '\0') + Padded(name) + Padded(data);
}

bool SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

namespace sdl_window {

XSetUpConnection::~XSetUpConnection() { Close(); }

void XSetUpConnection::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

XSetUp XSetUpConnection::Try(const char* display_name, std::int64_t deadline_ms) {
    Close();
    const int number = display_name != nullptr ? LocalDisplayNumber(display_name) : -1;
    if (number < 0) return XSetUp::kNotTried;
    const int fd = ConnectToDisplaySocket(number);
    if (fd < 0) return XSetUp::kNothingListens;
    if (!SendAll(fd, SetUpRequest(number))) {
        close(fd);
        return XSetUp::kDropped;
    }
    // The reply's first byte: 0 failed, 1 success, 2 authenticate; the end of the
    // connection before it, a drop. A server that says nothing until the deadline counts as
    // dropping the connection: it took it, and has not answered.
    unsigned char first = 0;
    for (;;) {
        const std::int64_t left = deadline_ms - sdl_window::MonotonicMs();
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left > 0 ? left : 0));
        if (polled < 0 && errno == EINTR) continue;
        if (polled != 1) {
            close(fd);
            return XSetUp::kDropped;
        }
        const ssize_t n = recv(fd, &first, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1) {
            close(fd);
            return XSetUp::kDropped;
        }
        break;
    }
    if (first != 1) {
        close(fd);
        return XSetUp::kRefused;
    }
    fd_ = fd;
    return XSetUp::kAccepted;
}

bool XSetUpConnection::Kept() {
    if (fd_ < 0) return false;
    // What the server sent (the rest of its set-up reply) is read and let go, up to what
    // waits: the end of the connection shows after it.
    char buffer[4096];
    for (;;) {
        const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

}  // namespace sdl_window
