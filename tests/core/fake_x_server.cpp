// The fake X servers of the tests: see fake_x_server.h. Relies on POSIX sockets.
#include "tests/core/fake_x_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "tests/support/loopback_peer.h"
#include "tests/support/test_limit.h"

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

// Takes every connection and closes it kFakeXCloseAfterMs later, unread.
void ServeClosingUnread(int listener) {
    struct Taken {
        int fd;
        std::int64_t close_at_ms;
    };
    std::deque<Taken> taken;
    for (;;) {
        const std::int64_t now = loopback::MonotonicMs();
        while (!taken.empty() && taken.front().close_at_ms <= now) {
            close(taken.front().fd);
            taken.pop_front();
        }
        pollfd ready{listener, POLLIN, 0};
        const int timeout = taken.empty() ? -1 : static_cast<int>(taken.front().close_at_ms - now);
        if (poll(&ready, 1, timeout) != 1) continue;
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) taken.push_back({client, loopback::MonotonicMs() + kFakeXCloseAfterMs});
    }
}

void Serve(int listener, FakeXServerAnswer answer);

// Holds every connection taken, unread, noting each on `taken`, until a byte comes on
// `let_go`; then closes them and drops each one after that.
void ServeHoldingUntilLetGo(int listener, int taken, int let_go) {
    std::vector<int> held;
    for (;;) {
        pollfd ready[] = {{listener, POLLIN, 0}, {let_go, POLLIN, 0}};
        if (poll(ready, 2, -1) <= 0) continue;
        if (ready[1].revents != 0) break;
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        held.push_back(client);
        if (write(taken, "c", 1) != 1) {
            // The test has gone: nobody waits for the connection.
        }
    }
    for (const int client : held) close(client);
    Serve(listener, FakeXServerAnswer::kDrops);
}

void Serve(int listener, FakeXServerAnswer answer) {
    if (answer == FakeXServerAnswer::kClosesUnread) return ServeClosingUnread(listener);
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

// A stream socket listening at `path` (a file path); -1 when it cannot be made.
int ListenAt(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return -1;
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listener, 64) != 0) {
        close(listener);
        return -1;
    }
    return listener;
}

// A connection to the stream socket at `path`; -1 when none is made.
int ConnectTo(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// The next `count` bytes from `fd`, waiting for each part as ReadRequest waits for the
// first; false when they did not all come.
bool ReadExactly(int fd, std::size_t count, std::string* bytes) {
    bytes->assign(count, '\0');
    for (std::size_t got = 0; got < count;) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, kRequestWaitMs) != 1) return false;
        const ssize_t n = recv(fd, bytes->data() + got, count - got, 0);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// A connection set-up request read whole: the header (byte order, protocol version) and the
// authorization's name and data.
struct SetUpRequest {
    std::string header;  // the first 12 bytes
    std::string name;
    std::string data;
};

bool ReadSetUpRequest(int fd, SetUpRequest* request) {
    if (!ReadExactly(fd, 12, &request->header)) return false;
    const auto card16 = [&](std::size_t at) {
        const unsigned first = static_cast<unsigned char>(request->header[at]);
        const unsigned second = static_cast<unsigned char>(request->header[at + 1]);
        return request->header[0] == 'B' ? first << 8 | second : second << 8 | first;
    };
    const std::size_t name_length = card16(6);
    const std::size_t data_length = card16(8);
    std::string padded;
    if (!ReadExactly(fd, (name_length + 3) / 4 * 4, &padded)) return false;
    request->name = padded.substr(0, name_length);
    if (!ReadExactly(fd, (data_length + 3) / 4 * 4, &padded)) return false;
    request->data = padded.substr(0, data_length);
    return true;
}

// One admitted connection and the real server's connection it is relayed to.
struct Relay {
    int client;
    int real;
};

// Moves what waits on `from` to `to`; false when `from` has ended (or `to` will take no more).
bool Pass(int from, int to) {
    char buffer[65536];
    const ssize_t n = recv(from, buffer, sizeof buffer, 0);
    return n > 0 && SendAll(to, std::string(buffer, static_cast<std::size_t>(n)));
}

void ServeStartingOver(int listener, const std::string& real_socket, const std::string& cookie, int log) {
    const auto note = [&](char letter) {
        if (write(log, &letter, 1) != 1) {
            // The test has gone: nobody reads the log.
        }
    };
    std::vector<Relay> relays;
    bool starting_over = true;
    for (;;) {
        std::vector<pollfd> ready{{listener, POLLIN, 0}};
        for (const Relay& relay : relays) {
            ready.push_back({relay.client, POLLIN, 0});
            ready.push_back({relay.real, POLLIN, 0});
        }
        if (poll(ready.data(), ready.size(), -1) <= 0) continue;
        // The relays first: a client that left before the next connection came has left by
        // the time that connection is taken.
        std::vector<Relay> going_on;
        for (std::size_t i = 0; i < relays.size(); ++i) {
            const Relay& relay = relays[i];
            const bool ended = ((ready[1 + 2 * i].revents != 0) && !Pass(relay.client, relay.real)) ||
                               ((ready[2 + 2 * i].revents != 0) && !Pass(relay.real, relay.client));
            if (ended) {
                close(relay.client);
                close(relay.real);
            } else {
                going_on.push_back(relay);
            }
        }
        if (going_on.empty() && !relays.empty()) starting_over = true;
        relays = going_on;
        if (ready[0].revents == 0) continue;
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        if (starting_over) {
            note('d');
            close(client);
            starting_over = false;
            continue;
        }
        SetUpRequest request;
        if (!ReadSetUpRequest(client, &request) || request.name != "MIT-MAGIC-COOKIE-1" || request.data != cookie) {
            note('r');
            if (!request.header.empty() && !SendAll(client, Refusal(request.header[0]))) {
                // The client went first: nothing to answer.
            }
            close(client);
            if (relays.empty()) starting_over = true;
            continue;
        }
        // The real server is asked without the cookie: it is the fake that wants one.
        std::string header = request.header;
        header.replace(6, 4, 4, '\0');
        const int real = ConnectTo(real_socket);
        if (real < 0 || !SendAll(real, header)) {
            if (real >= 0) close(real);
            close(client);
            continue;
        }
        note('a');
        relays.push_back({client, real});
    }
}

}  // namespace

StartingOverXServer::StartingOverXServer(const std::string& path, const std::string& real_socket,
                                         const std::string& cookie) {
    if (!log_.made()) return;
    const int listener = ListenAt(path);
    if (listener < 0) return;
    child_ = std::make_unique<ChildProcess>(
        [&] {
            log_.CloseReadEnd();
            ServeStartingOver(listener, real_socket, cookie, log_.write_end());
            return 0;
        },
        ChildOptions{});
    close(listener);
    log_.CloseWriteEnd();
}

std::string StartingOverXServer::Taken() {
    std::string taken;
    char letter = 0;
    while (LineWaiting(log_.read_end()) && read(log_.read_end(), &letter, 1) == 1) taken += letter;
    return taken;
}

FakeXServer::FakeXServer(const std::string& path, FakeXServerAnswer answer) {
    if (!taken_.made() || !let_go_.made()) return;
    const int listener = ListenAt(path);
    if (listener < 0) return;
    child_ = std::make_unique<ChildProcess>(
        [&] {
            taken_.CloseReadEnd();
            let_go_.CloseWriteEnd();
            if (answer == FakeXServerAnswer::kHoldsUntilLetGo) {
                ServeHoldingUntilLetGo(listener, taken_.write_end(), let_go_.read_end());
            } else {
                Serve(listener, answer);
            }
            return 0;
        },
        ChildOptions{});
    close(listener);
    taken_.CloseWriteEnd();
    let_go_.CloseReadEnd();
}

bool FakeXServer::WaitForConnection() {
    pollfd ready{taken_.read_end(), POLLIN, 0};
    char byte = 0;
    return poll(&ready, 1, TestWaitMs()) == 1 && read(taken_.read_end(), &byte, 1) == 1;
}

void FakeXServer::LetGo() {
    if (write(let_go_.write_end(), "g", 1) != 1) {
        // The fake has gone: nothing is held.
    }
}
