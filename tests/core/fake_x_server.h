// A fake X server for the tests of a display whose connections end badly: a process of the
// test's listening on a socket of its own (which the counting `connect` sends the program's
// X openings to, refused_x_connection.h), that takes every connection and reads what the
// client sent, then either drops it without a word, as a real server does while it starts
// over, or answers the connection set-up with a refusal, as a server that wants an
// authorization the client did not give.
#pragma once

#include <memory>
#include <string>

#include "tests/support/child_under_x.h"

// What the fake does with each connection.
enum class FakeXServerAnswer { kDrops, kRefuses };

// The reason the fake gives with its refusal, which the client library writes on standard
// error, with a line end, at each refused opening.
inline constexpr char kFakeXRefusal[] = "Authorization required, but no authorization protocol specified";

class FakeXServer {
public:
    // Listens at `path` (a file path) from before the constructor returns, until it goes.
    FakeXServer(const std::string& path, FakeXServerAnswer answer);
    // True when it listens.
    bool listening() const { return child_ != nullptr && child_->started(); }

private:
    std::unique_ptr<ChildProcess> child_;
};
