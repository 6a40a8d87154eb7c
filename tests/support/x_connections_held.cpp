// The process's connections to an X server: see x_connections_held.h. Relies on
// /proc/self/fd, getpeername and a peek that takes nothing from the connection.
#include "tests/support/x_connections_held.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// True when the peer of socket `fd` is `socket_path`, bound in the abstract namespace or
// as a file.
bool PeerIs(int fd, const std::string& socket_path) {
    sockaddr_un peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sun_family != AF_UNIX) return false;
    const std::size_t path_length = length - offsetof(sockaddr_un, sun_path);
    const bool abstract = path_length > 0 && peer.sun_path[0] == '\0';
    const std::string name = abstract ? std::string(peer.sun_path + 1, path_length - 1)
                                      : std::string(peer.sun_path, strnlen(peer.sun_path, path_length));
    return name == socket_path;
}

bool Live(int fd) {
    char byte = 0;
    for (;;) {
        const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

}  // namespace

XConnectionsHeld XConnectionsTo(const std::string& display) {
    const std::string socket_path = "/tmp/.X11-unix/X" + display.substr(display.find(':') + 1);
    XConnectionsHeld held;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const int fd = std::stoi(entry.path().filename().string());
        if (!PeerIs(fd, socket_path)) continue;
        if (Live(fd)) {
            ++held.live;
        } else {
            ++held.ended;
        }
    }
    return held;
}
