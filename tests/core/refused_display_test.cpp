// A start whose X server refuses one connection: the program asks its question (a real
// box, answered with Escape) and starts the engine in a window, once with nothing refused
// and then with each of the openings the start makes refused in turn. Each start either
// ends with -1 and the line that says the display could not be opened, or shows its window
// centred on the screen with the picture it drew; never a window placed from a desktop
// it could not read. The engine runs in a child under a private X server; windows are
// found, read and typed into from the test. Skipped only when Xvfb is not installed.
#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/include/vomur.h"
#include "platform/testing/audio_testing.h"
#include "platform/testing/window_testing.h"
#include "tests/core/refused_x_connection.h"
#include "tests/support/child_under_x.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_server.h"
#include "tests/support/x_windows.h"

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr char kTitle[] = "Refused once";
constexpr char kCaption[] = "Question";
constexpr char kQuestion[] = "Full screen?";
// A colour a 16-bit screen keeps as it is.
constexpr int kRed = 0x84, kGreen = 0x82, kBlue = 0x84;
constexpr std::uint32_t kShown = 0x848284;

bool LineWaiting(int fd) {
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, 0) == 1;
}

void DrawFrame() {
    ApiDrawRectangle(0, 0, 640, 480, ApiMakeColorValue(kRed, kGreen, kBlue), 1);
    ApiFlipScreen();
}

// What one start gave.
struct StartResult {
    std::string report;  // "u N" (started) or "x N" (-1), N the openings made
    bool question_shown = false;
    WindowGeometry geometry;
    int pixels_not_shown_colour = -1;  // of the window's picture, once it settled
    std::uint32_t first_pixel = 0;
    std::string standard_error;
    int status = -1;
};

// A pipe whose ends are closed however the test leaves its scope.
struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() = default;
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        for (const int end : ends) {
            if (end >= 0) close(end);
        }
    }
};

// The start with the `refused`-th opening refused (0: none).
StartResult Start(const XServer& server, const ScopedTempDir& dir, int refused) {
    StartResult result;
    const std::string err_path = (dir.path() / ("stderr" + std::to_string(refused))).string();
    const std::string empty_folder = (dir.path() / "empty").string();
    const std::string runtime_folder = (dir.path() / "runtime").string();
    Pipe up;
    Pipe go;
    if (pipe(up.ends) != 0 || pipe(go.ends) != 0) return result;
    ChildProcess engine(
        [&] {
            const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err < 0 || dup2(err, STDERR_FILENO) < 0) return 2;
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            // As a player starts it: no video driver asked for by name. SDL, when the X
            // server refuses it, tries the Wayland driver next, whose library looks for its
            // socket here, finds none and says nothing.
            unsetenv("SDL_VIDEODRIVER");
            setenv("XDG_RUNTIME_DIR", runtime_folder.c_str(), 1);
            unsetenv("VOMUR_MESSAGE_BOX_ANSWER");
            // SDL's own box, whose connection is the program's: the helper program SDL
            // would otherwise hand the box to is not on PATH.
            setenv("PATH", empty_folder.c_str(), 1);
            const ManualAudio audio;  // a sound device, so that nothing is said about sound
            RefuseXOpening(refused);
            ApiSetLogFileOutput(0);
            ApiSetWindowTitleText(kTitle);
            ApiShowMessageBox(kQuestion, kCaption, 4 /* Yes and No */);
            ApiChangeWindowMode(1);
            const int started = ApiInitializeLibrary();
            if (started == 0) DrawFrame();
            const std::string report = (started == 0 ? "u " : "x ") + std::to_string(XOpeningsMade()) + "\n";
            if (write(up.ends[1], report.data(), report.size()) != static_cast<ssize_t>(report.size())) return 3;
            // Keep the window alive and its picture shown until the test has looked.
            for (;;) {
                pollfd ready{go.ends[0], POLLIN, 0};
                if (poll(&ready, 1, 10) == 1) break;
                if (started == 0) {
                    ApiProcessWindowMessages();
                    DrawFrame();
                }
            }
            return ApiTerminateLibrary() == 0 ? 0 : 4;
        },
        {server.display()});
    XConnection x(server.display());
    if (x.get() == nullptr) return result;
    // Answer the question (Escape, No) when it shows, until the start has ended.
    const auto is_question = [](const std::string& title) { return title == kCaption; };
    WaitUntil([&] {
        if (LineWaiting(up.ends[0])) return true;
        const std::vector<Window> questions = FindWindows(x.get(), is_question);
        if (!questions.empty() && TypeKeyInto(x.get(), questions.front(), XK_Escape)) {
            result.question_shown = true;
            WaitUntil([&] { return FindWindows(x.get(), is_question).empty(); }, 1000);
        }
        return false;
    });
    result.report = ReadLine(up.ends[0]);
    if (result.report.rfind("u ", 0) == 0) {
        const Window window = WaitForWindowTitled(x.get(), kTitle);
        if (window != 0 && ReadWindowGeometry(x.get(), window, &result.geometry)) {
            // The picture may take a few frames to reach the screen.
            WindowPixels picture;
            WaitUntil([&] {
                picture = GrabWindow(x.get(), window);
                result.pixels_not_shown_colour = 0;
                for (std::uint32_t p : picture.pixels) result.pixels_not_shown_colour += p != kShown;
                return !picture.pixels.empty() && result.pixels_not_shown_colour == 0;
            });
            if (picture.pixels.empty()) result.pixels_not_shown_colour = -1;
            if (!picture.pixels.empty()) result.first_pixel = picture.pixels.front();
        }
    }
    if (write(go.ends[1], "g", 1) != 1) return result;
    engine.WaitFor(&result.status);
    result.standard_error = dir.ReadFile("stderr" + std::to_string(refused));
    return result;
}

}  // namespace

TEST(RefusedDisplay, EachOpeningOfTheStartRefusedEndsWithTheDisplayLineOrShowsTheWindow) {
    if (!ProgramExists("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    ScopedTempDir dir;
    std::filesystem::create_directory(dir.path() / "empty");
    EmptyRuntimeFolder(dir.path());
    std::filesystem::create_directories(dir.path() / "locks");
    InstanceLockFolder locks((dir.path() / "locks").string());
    XServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const std::string display_line = "Cannot open the display " + server.display() + ".\n";
    const std::string unasked_line =
        std::string("[message box] ") + kCaption + ": " + kQuestion + " (answered 7)\n";

    // With nothing refused (case 0) the question shows, then the window. The start opens
    // the display six times at most: the probe, SDL's box, and two video starts (the desktop
    // size's and the window's) of two connections each. Then each of them refused in turn.
    int openings = 0;
    for (int refused = 0; refused <= openings; ++refused) {
        SCOPED_TRACE("opening " + std::to_string(refused) + " refused");
        const StartResult start = Start(server, dir, refused);
        ASSERT_TRUE(WIFEXITED(start.status));
        EXPECT_EQ(WEXITSTATUS(start.status), 0);
        if (refused == 0) {
            ASSERT_EQ(start.report.substr(0, 2), "u ");
            openings = std::atoi(start.report.c_str() + 2);
            EXPECT_LE(openings, 6);
            EXPECT_TRUE(start.question_shown);
        }
        const std::string box_line = start.question_shown ? "" : unasked_line;
        if (start.report.rfind("x ", 0) == 0) {
            EXPECT_EQ(start.standard_error, box_line + display_line);
            continue;
        }
        ASSERT_EQ(start.report.substr(0, 2), "u ");
        EXPECT_EQ(start.standard_error, box_line);
        // The window centred on the screen, showing what the program drew.
        EXPECT_EQ(start.geometry.x, (kScreenWidth - 640) / 2);
        EXPECT_EQ(start.geometry.y, (kScreenHeight - 480) / 2);
        EXPECT_EQ(start.geometry.width, 640);
        EXPECT_EQ(start.geometry.height, 480);
        EXPECT_EQ(start.pixels_not_shown_colour, 0) << "first pixel " << std::hex << start.first_pixel;
    }
}
