// The network tests' far side over POSIX sockets; see loopback_peer.h.
#include "tests/support/loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace loopback {

namespace {

// Retries poll on EINTR with the full timeout again; false on time-out or error. A closed peer
// also counts as readable, so the caller's recv then sees 0.
bool WaitReadable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeout_ms);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

// Port 0 lets bind pick a free port, which getsockname then reports.
sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// MSG_NOSIGNAL makes writing to a closed peer fail with EPIPE instead of raising SIGPIPE; a
// zero-byte send also counts as failure, so the loop cannot spin.
bool WriteAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

Peer::~Peer() { Close(); }

// The self-move check keeps Close from closing the descriptor that is about to be kept.
Peer& Peer::operator=(Peer&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

// The receive buffer is set before connect and its failure ignored; any failure to make or connect
// the socket gives an invalid Peer.
Peer Peer::Connect(std::uint16_t port, int receive_buffer_bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Peer();
    if (receive_buffer_bytes > 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer_bytes, sizeof(receive_buffer_bytes));
    }
    sockaddr_in a = Loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) < 0) {
        ::close(fd);
        return Peer();
    }
    return Peer(fd);
}

bool Peer::SendAll(const std::string& bytes) { return fd_ >= 0 && WriteAll(fd_, bytes.data(), bytes.size()); }

// Stops at the first send that would block; the count lets the caller resume. With 100 bytes, from
// 40 and room for 30, it returns 30 and the next call starts at 70.
std::size_t Peer::SendWhatFits(const std::string& bytes, std::size_t from) {
    std::size_t taken = 0;
    while (fd_ >= 0 && from + taken < bytes.size()) {
        const ssize_t w = ::send(fd_, bytes.data() + from + taken, bytes.size() - from - taken,
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        taken += static_cast<std::size_t>(w);
    }
    return taken;
}

std::string Peer::Receive(std::size_t n, int timeout_ms) {
    std::string out;
    char buffer[65536];
    while (fd_ >= 0 && out.size() < n && WaitReadable(fd_, timeout_ms)) {
        // Capping each recv at what is still wanted leaves later bytes queued for the next call.
        const std::size_t want = std::min(sizeof(buffer), n - out.size());
        const ssize_t r = ::recv(fd_, buffer, want, 0);
        if (r <= 0) break;
        out.append(buffer, static_cast<std::size_t>(r));
    }
    return out;
}

std::string Peer::ReceiveWaiting() {
    std::string out;
    char buffer[65536];
    for (;;) {
        // Ends at the first would-block, close or error, returning whatever came before.
        const ssize_t r = ::recv(fd_, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (r <= 0) break;
        out.append(buffer, static_cast<std::size_t>(r));
    }
    return out;
}

std::string Peer::ReceiveUntilClose(int timeout_ms) {
    std::string out;
    char buffer[65536];
    // The timeout restarts for each piece, so the whole call can take longer than timeout_ms.
    while (fd_ >= 0 && WaitReadable(fd_, timeout_ms)) {
        const ssize_t r = ::recv(fd_, buffer, sizeof(buffer), 0);
        if (r <= 0) break;
        out.append(buffer, static_cast<std::size_t>(r));
    }
    return out;
}

void Peer::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Any set-up failure aborts; response_ and hold_open_ are set before the thread starts, because
// Serve reads them.
HttpServer::HttpServer(std::string response, bool hold_open) : response_(std::move(response)), hold_open_(hold_open) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    socklen_t length = sizeof(a);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) < 0 ||
        ::listen(listener_, 4) < 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) < 0) {
        std::abort();
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

HttpServer::~HttpServer() {
    // Joining before closing the listener keeps Serve from polling or accepting on a closed
    // descriptor.
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

std::string HttpServer::Finish() {
    // request_ is written only by the thread, so it is read after the join.
    if (thread_.joinable()) thread_.join();
    return request_;
}

void HttpServer::Serve() {
    if (!WaitReadable(listener_, TestWaitMs())) return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::string request;
    char buffer[65536];
    std::size_t wanted = std::string::npos;
    // wanted stays npos until the headers' end is found. With "\r\n\r\n" at 100 and
    // "Content-Length: 5" before it, wanted is 100 + 4 + 5 = 109.
    while (request.size() < wanted && WaitReadable(fd, TestWaitMs())) {
        const ssize_t r = ::recv(fd, buffer, sizeof(buffer), 0);
        if (r <= 0) break;
        request.append(buffer, static_cast<std::size_t>(r));
        if (wanted != std::string::npos) continue;
        std::size_t end = request.find("\r\n\r\n");
        std::size_t end_length = 4;
        if (end == std::string::npos) {
            end = request.find("\n\n");
            end_length = 2;
        }
        if (end == std::string::npos) continue;
        std::size_t body = 0;
        const std::size_t field = request.find("Content-Length: ");
        // 16 is the length of "Content-Length: "; the match is case-sensitive.
        if (field != std::string::npos && field < end) body = std::strtoul(request.c_str() + field + 16, nullptr, 10);
        wanted = end + end_length + body;
    }
    // Kept even when the read stopped early on time-out or close.
    request_ = request;
    WriteAll(fd, response_.data(), response_.size());
    if (hold_open_) {
        // Until the client closes its side.
        while (WaitReadable(fd, TestWaitMs())) {
            if (::recv(fd, buffer, sizeof(buffer), 0) <= 0) break;
        }
    }
    ::close(fd);
}

std::int64_t MonotonicMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // For example, 3 s and 250000000 ns give 3250 ms.
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

std::uint16_t UnusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    socklen_t length = sizeof(a);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

}  // namespace loopback
