// Fake X servers for the tests of a display whose connections end badly, each a process of
// the test's listening on a socket of its own (which the counting `connect` sends the
// program's X openings to, refused_x_connection.h). FakeXServer takes every connection and
// either reads what the client sent and then drops it without a word, as a real server does
// while it starts over, or answers the connection set-up with a refusal, as a server that
// wants an authorization the client did not give, or closes it soon without reading, as a
// server starting over may too, or holds it unanswered until the test lets go, as a server
// too busy to answer for a while. StartingOverXServer stands in front of a real server as one
// that starts over whenever its last client leaves and wants the display's cookie.
#pragma once

#include <memory>
#include <string>

#include "tests/support/child_under_x.h"
#include "tests/support/pipe_lines.h"

// What the fake does with each connection.
// kClosesUnread: the connection is closed kFakeXCloseAfterMs after it was taken, without a
// byte read, so that a client's first write may come before the close or after it.
// kHoldsUntilLetGo: the connections are held, unread and unanswered, until the test lets go
// (LetGo); those held are closed then, and each one taken after that is dropped as kDrops
// drops it. The test may wait for each connection taken meanwhile (WaitForConnection).
enum class FakeXServerAnswer { kDrops, kRefuses, kClosesUnread, kHoldsUntilLetGo };
inline constexpr int kFakeXCloseAfterMs = 20;

// The reason the fake gives with its refusal, which the client library writes on standard
// error, with a line end, at each refused opening.
inline constexpr char kFakeXRefusal[] = "Authorization required, but no authorization protocol specified";

class FakeXServer {
public:
    // Listens at `path` (a file path) from before the constructor returns, until it goes.
    FakeXServer(const std::string& path, FakeXServerAnswer answer);
    // True when it listens.
    bool listening() const { return child_ != nullptr && child_->started(); }
    // kHoldsUntilLetGo: waits, up to the test's limit, for the next connection the fake
    // takes and holds; false when none came.
    bool WaitForConnection();
    // kHoldsUntilLetGo: the connections held are closed, and the holding ends.
    void LetGo();

private:
    Pipe taken_;   // a byte for each connection held
    Pipe let_go_;  // a byte: let go
    std::unique_ptr<ChildProcess> child_;
};

// A server in front of the real one at `real_socket` (its file socket's path) that starts
// over whenever its last client leaves, and wants the display's cookie. It is starting over
// when it begins: the first connection it takes it drops without a word, and so the next
// one each time its last client has left. Each other connection's set-up request it reads
// whole: one that does not carry MIT-MAGIC-COOKIE-1 with `cookie` it answers with a
// refusal (kFakeXRefusal) and ends, and that client has left then; one that does it admits:
// it hands the request, without the cookie, to the real server and relays the connection
// both ways until either end closes it.
class StartingOverXServer {
public:
    StartingOverXServer(const std::string& path, const std::string& real_socket, const std::string& cookie);
    bool listening() const { return child_ != nullptr && child_->started() && log_.made(); }
    // What it did with the connections it took since the last call, in order, a letter each:
    // 'd' dropped, 'r' refused, 'a' admitted.
    std::string Taken();

private:
    Pipe log_;
    std::unique_ptr<ChildProcess> child_;
};
