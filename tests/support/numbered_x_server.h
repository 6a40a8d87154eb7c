// An X server (Xvfb, kept as it is when its last client leaves) on a display number the test
// chooses, so that a test can stop it by its process id and start another on the same
// number, as when a machine's display is replaced; and a free number for one.
#pragma once

#include <sys/types.h>

#include <string>

class NumberedXServer {
public:
    // Starts a server on ":`number`" with one screen of `screen` ("WIDTHxHEIGHTxDEPTH") and
    // waits until it accepts clients (at most the test's limit).
    explicit NumberedXServer(int number, const char* screen = "1024x768x24");
    // Stops the server (SIGTERM to its process alone) and waits for its end: its socket and
    // lock file are gone then.
    ~NumberedXServer();
    NumberedXServer(const NumberedXServer&) = delete;
    NumberedXServer& operator=(const NumberedXServer&) = delete;
    // False when the server did not come up (the number taken, or Xvfb missing).
    bool running() const { return running_; }
    // ":N".
    std::string display() const { return ":" + std::to_string(number_); }

private:
    int number_;
    pid_t pid_ = -1;
    bool running_ = false;
};

// A display number that no X server uses now (its lock file and socket both missing), from
// a range that neither Xvfb's own choice nor UnansweredDisplay (tests/support/x_server.h)
// reaches, starting at a place of the test process's own; -1 when none is free.
int FreeDisplayNumber();
