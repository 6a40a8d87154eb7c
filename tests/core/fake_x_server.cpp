// The fake X server of the tests: see fake_x_server.h. Relies on POSIX sockets.
#include "tests/core/fake_x_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

// How long the fake waits for a client's set-up request before it drops the connection
// anyway.
constexpr int kRequestWaitMs = 1000;

// Reads what the client has sent (its set-up request), waiting for the first bytes; the
// client's first byte ('l' or 'B', the byte order it asks for), or 0 when it sent nothing.
char ReadRequest(int fd) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, kRequestWaitMs) != 1) return 0;
    char first = 0;
    char buffer[4096];
    for (bool at_first = true;; at_first = false) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) break;
        if (at_first) first = buffer[0];
    }
    return first;
}

// The set-up's refusal: "failed" (0), the reason's length, the protocol's version 11.0,
// the length of what follows in 4-byte units, then the reason padded to 4 bytes; the
// 16-bit numbers in the byte order the client asked for.
std::string Refusal(char byte_order) {
    const std::string reason = kFakeXRefusal;
    const std::size_t padded = (reason.size() + 3) / 4 * 4;
    const auto card16 = [&](unsigned value) {
        const char high = static_cast<char>(value >> 8);
        const char low = static_cast<char>(value & 0xff);
        return byte_order == 'B' ? std::string{high, low} : std::string{low, high};
    };
    std::string reply{'\0', static_cast<char>(reason.size())};
    reply += card16(11) + card16(0) + card16(static_cast<unsigned>(padded / 4));
    reply += reason;
    reply.resize(8 + padded, '\0');
    return reply;
}

void Serve(int listener, FakeXServerAnswer answer) {
    for (;;) {
        const int client = accept(listener, nullptr, nullptr);
        if (client < 0) continue;
        const char byte_order = ReadRequest(client);
        if (answer == FakeXServerAnswer::kRefuses && byte_order != 0) {
            const std::string reply = Refusal(byte_order);
            if (send(client, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size())) {
                // The client went first: nothing to answer.
            }
        }
        close(client);
    }
}

}  // namespace

FakeXServer::FakeXServer(const std::string& path, FakeXServerAnswer answer) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return;
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(listener, 64) == 0) {
        child_ = std::make_unique<ChildProcess>(
            [&] {
                Serve(listener, answer);
                return 0;
            },
            ChildOptions{});
    }
    close(listener);
}
