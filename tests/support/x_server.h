// A private X server (Xvfb on a display number it picks itself) for the tests that
// open a real window, what such a test does without Xvfb, and the small process helpers
// those tests share.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tests/support/test_limit.h"
#include "tests/support/x_windows.h"

// An empty folder "runtime" made in `parent`, open to its owner alone, for XDG_RUNTIME_DIR:
// the display servers' client libraries look there for their sockets and find none.
std::string EmptyRuntimeFolder(const std::filesystem::path& parent);
// A display no X server answers (":N", one whose lock file and socket are both missing),
// or empty when none is free.
std::string UnansweredDisplay();
// A display number that no X server uses now, from a range that neither Xvfb's own choice
// nor UnansweredDisplay reaches, starting at a place of the test process's own; -1 when none
// is free. For a server on a number of the test's choosing (XServerOptions::number).
int FreeDisplayNumber();
// True when `name` is an executable file on PATH.
bool ProgramExists(const char* name);
// Ends the test for want of Xvfb (not on PATH): a skip, except in a CI run, whose install
// step puts Xvfb in place, where it fails the test (defined beside the other missing
// parts of the set-up, tests/support/no_gl_context.cpp). The caller returns right after
// it:  if (!ProgramExists("Xvfb")) return NoXvfb();
void NoXvfb();
// A line from `fd` within `timeout_ms` (by default, the test's limit); empty on time-out
// or end.
std::string ReadLine(int fd, int timeout_ms = TestWaitMs());

struct XServerOptions {
    // One screen of this size and depth ("WIDTHxHEIGHTxDEPTH").
    const char* screen = "1024x768x24";
    // True: the server starts over whenever its last client leaves (Xvfb's own default, as
    // under xvfb-run); false: it keeps running as it is (-noreset).
    bool resets_when_empty = false;
    // When not empty, a folder where the server keeps its screen as a file, which
    // ReadScreenFile reads without connecting; the root window is black then.
    std::string screen_file_folder;
    // The display number to take, so that a test can stop the server and start another on
    // the same display, as when a machine's display is replaced; -1: a free one the server
    // picks. A server that cannot have the number does not come up.
    int number = -1;
};

class XServer {
public:
    // One screen of `screen` ("WIDTHxHEIGHTxDEPTH").
    explicit XServer(const char* screen = "1024x768x24");
    explicit XServer(const XServerOptions& options);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    // ":N", or empty when the server did not come up.
    std::string display() const { return display_.empty() ? "" : ":" + display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The screen of a server started with a screen-file folder, read from its file; empty
// (0 x 0) when the file cannot be read. No connection is made, so a test can watch the
// screen without being a client that the server counts.
WindowPixels ReadScreenFile(const std::string& screen_file_folder);
