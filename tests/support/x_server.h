// A private X server (Xvfb on a display number it picks itself) for the tests that
// open a real window, and the small process helpers those tests share.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tests/support/test_limit.h"

// An empty folder "runtime" made in `parent`, open to its owner alone, for XDG_RUNTIME_DIR:
// the display servers' client libraries look there for their sockets and find none.
std::string EmptyRuntimeFolder(const std::filesystem::path& parent);
// A display no X server answers (":N", one whose lock file and socket are both missing),
// or empty when none is free.
std::string UnansweredDisplay();
// True when `name` is an executable file on PATH.
bool ProgramExists(const char* name);
// A line from `fd` within `timeout_ms` (by default, the test's limit); empty on time-out
// or end.
std::string ReadLine(int fd, int timeout_ms = TestWaitMs());

class XServer {
public:
    // One screen of `screen` ("WIDTHxHEIGHTxDEPTH").
    explicit XServer(const char* screen = "1024x768x24");
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    // ":N", or empty when the server did not come up.
    std::string display() const { return display_.empty() ? "" : ":" + display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};
