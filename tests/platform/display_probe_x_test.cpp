// The X side of the display probe (DisplayAnswersForTesting) and the desktop size, when the X
// server they talk to goes away or is replaced by another on the same display: the probe
// drops a kept connection whose server has gone, without a word and without ending the
// program, and answers from a fresh opening; a window takes over from the probe's
// connection, and the desktop is read again after a window's video went up and down. The
// program runs in a child that does one thing per line the test sends and answers with a
// line; the servers are the test's own, on display numbers it chooses. Skipped only when
// Xvfb is not installed, and then failed in a CI run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/testing/display_testing.h"
#include "platform/testing/window_testing.h"
#include "platform/window.h"
#include "tests/support/child_under_x.h"
#include "tests/support/pipe_lines.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_connections_held.h"
#include "tests/support/x_server.h"

namespace {

constexpr char kClassName[] = "ProbeTestWindow";

// A server on display `number`, kept as it is when its last client leaves.
XServerOptions OnNumber(int number, const char* screen = "1024x768x24") {
    XServerOptions options;
    options.screen = screen;
    options.number = number;
    return options;
}

LRESULT PlainProcedure(HWND window, UINT message, WPARAM w, LPARAM l) { return DefWindowProcA(window, message, w, l); }

// What the child does for one line: "probe" (the probe's answer, 1 or 0), "held :N" (the
// connections it holds to that display: live, ended), "display :N" (DISPLAY from now on),
// "size" (the desktop's width and height), "window" and "close" (a window made, destroyed).
std::string Do(const std::string& line, HWND* window) {
    const std::string argument = line.substr(line.find(' ') + 1);
    if (line == "probe") return DisplayAnswersForTesting() ? "1" : "0";
    if (line.rfind("held ", 0) == 0) {
        const XConnectionsHeld held = XConnectionsTo(argument);
        return std::to_string(held.live) + " " + std::to_string(held.ended);
    }
    if (line.rfind("display ", 0) == 0) return setenv("DISPLAY", argument.c_str(), 1) == 0 ? "ok" : "failed";
    if (line == "size") return std::to_string(GetSystemMetrics(SM_CXSCREEN)) + " " + std::to_string(GetSystemMetrics(SM_CYSCREEN));
    if (line == "window") {
        *window = CreateWindowExA(0, kClassName, "Probe test", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
        return *window != nullptr ? "ok" : "failed";
    }
    if (line == "close") return DestroyWindow(*window) ? "ok" : "failed";
    return "unknown";
}

// The program, in a child on `display` with standard error in `err_path`, as a player
// starts it: no video driver asked for, no Wayland display, an empty runtime folder.
class ProgramChild {
public:
    ProgramChild(const std::string& display, const std::string& err_path, const std::string& runtime) {
        child_ = std::make_unique<ChildProcess>(
            [&] {
                const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (err < 0 || dup2(err, STDERR_FILENO) < 0) return 2;
                unsetenv("SDL_VIDEODRIVER");
                unsetenv("WAYLAND_DISPLAY");
                setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
                WNDCLASSEXA window_class{};
                window_class.cbSize = sizeof window_class;
                window_class.lpfnWndProc = PlainProcedure;
                window_class.lpszClassName = kClassName;
                if (RegisterClassExA(&window_class) == 0) return 3;
                HWND window = nullptr;
                for (;;) {
                    const std::string line = ReadLine(commands_.read_end());
                    if (line.empty() || line == "end") return 0;
                    const std::string answer = Do(line, &window) + "\n";
                    if (write(answers_.write_end(), answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) {
                        return 4;
                    }
                }
            },
            ChildOptions{display});
        commands_.CloseReadEnd();
        answers_.CloseWriteEnd();
    }
    // The child's answer to `line`; empty when it gave none (it ended).
    std::string Ask(const std::string& line) {
        const std::string sent = line + "\n";
        if (write(commands_.write_end(), sent.data(), sent.size()) != static_cast<ssize_t>(sent.size())) return "";
        return ReadLine(answers_.read_end());
    }
    // Ends the child: its status as waitpid gives it.
    int End() {
        Ask("end");
        int status = -1;
        child_->WaitFor(&status);
        return status;
    }

private:
    Pipe commands_;
    Pipe answers_;
    std::unique_ptr<ChildProcess> child_;
};

struct Folders {
    ScopedTempDir dir;
    std::string runtime = EmptyRuntimeFolder(dir.path());
    InstanceLockFolder locks{dir.path().string()};
    std::string err_path = (dir.path() / "stderr").string();
};

}  // namespace

// The probe keeps its connection to the server that answered; that server is stopped, and
// then nothing takes its place, another starts on the same display, or DISPLAY names
// another server. The probe asked again answers from a fresh opening (the connection to the
// gone server dropped, one live connection to the server that answers), and the program
// lives on and says nothing.
TEST(DisplayProbeX, AKeptConnectionWhoseServerWentAwayIsDroppedQuietlyAndTheDisplayOpenedAfresh) {
    if (!ProgramExists("Xvfb")) return NoXvfb();
    enum class After { kNothing, kSameDisplay, kOtherDisplay };
    struct Case {
        const char* name;
        After after;
        const char* answer;     // the probe's, once the first server has gone
        const char* held_gone;  // the connections then held to the first display
        const char* held_new;   // and to the new server's
    };
    const Case cases[] = {
        {"stopped, nothing in its place", After::kNothing, "0", "0 0", nullptr},
        {"replaced on the same display", After::kSameDisplay, "1", "1 0", "1 0"},
        {"DISPLAY changed to another server", After::kOtherDisplay, "1", "0 0", "1 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folders folders;
        const int number = FreeDisplayNumber();
        ASSERT_GE(number, 0) << "no free display number";
        auto first = std::make_unique<XServer>(OnNumber(number));
        ASSERT_FALSE(first->display().empty()) << "Xvfb did not start on :" << number;
        const std::string first_display = first->display();
        ProgramChild program(first_display, folders.err_path, folders.runtime);
        EXPECT_EQ(program.Ask("probe"), "1");
        EXPECT_EQ(program.Ask("held " + first_display), "1 0");

        // The other server starts while the first runs, on a number of its own.
        std::unique_ptr<XServer> next;
        if (c.after == After::kOtherDisplay) next = std::make_unique<XServer>(OnNumber(FreeDisplayNumber()));
        first.reset();
        if (c.after == After::kSameDisplay) next = std::make_unique<XServer>(OnNumber(number));
        if (c.after == After::kOtherDisplay) {
            EXPECT_EQ(program.Ask("display " + next->display()), "ok");
        }
        if (next != nullptr) {
            ASSERT_FALSE(next->display().empty()) << "the second Xvfb did not start";
        }
        EXPECT_EQ(program.Ask("probe"), c.answer);
        EXPECT_EQ(program.Ask("held " + first_display), c.held_gone);
        if (c.held_new != nullptr) {
            EXPECT_EQ(program.Ask("held " + next->display()), c.held_new);
        }

        const int status = program.End();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(folders.dir.ReadFile("stderr"), "");
    }
}

// The desktop is read with the probe's connection kept; a window's video then holds the
// display (its two connections) and the probe's connection is closed; with the window gone
// the program holds none. The server is replaced by one with a smaller screen on the same
// display: the desktop size asked again is the new one.
TEST(DisplayProbeX, AWindowEndsTheProbesConnectionAndTheDesktopIsReadAgainAfterItsVideoWentDown) {
    if (!ProgramExists("Xvfb")) return NoXvfb();
    Folders folders;
    const int number = FreeDisplayNumber();
    ASSERT_GE(number, 0) << "no free display number";
    auto server = std::make_unique<XServer>(OnNumber(number, "1024x768x24"));
    ASSERT_FALSE(server->display().empty()) << "Xvfb did not start on :" << number;
    const std::string display = server->display();
    ProgramChild program(display, folders.err_path, folders.runtime);
    EXPECT_EQ(program.Ask("size"), "1024 768");
    EXPECT_EQ(program.Ask("held " + display), "1 0");
    EXPECT_EQ(program.Ask("window"), "ok");
    EXPECT_EQ(program.Ask("held " + display), "2 0");
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Ask("held " + display), "0 0");

    server.reset();
    server = std::make_unique<XServer>(OnNumber(number, "800x600x24"));
    ASSERT_FALSE(server->display().empty()) << "the second Xvfb did not start on :" << number;
    EXPECT_EQ(program.Ask("size"), "800 600");

    const int status = program.End();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(folders.dir.ReadFile("stderr"), "");
}
