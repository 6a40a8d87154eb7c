// A start whose X server refuses one connection: the program asks its question (a real
// box, answered with Escape) and starts the engine in a window, once with nothing refused,
// then with each of the openings the start makes refused in turn, and with every opening
// refused. A refused opening is made again at once, so each of those starts shows the
// question and its window centred on the screen with the picture it drew, and says nothing
// on standard error; where every opening is refused the start ends with -1 and the lines of
// a start without a display. The program runs as a player starts it, without a video driver
// asked for and without XDG_RUNTIME_DIR, in a child under a private X server; windows are
// found, read and typed into from the test. Skipped only when Xvfb is not installed, and
// then failed in a CI run.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/include/vomur.h"
#include "platform/testing/audio_testing.h"
#include "tests/core/player_start.h"
#include "tests/core/refused_x_connection.h"
#include "tests/support/child_under_x.h"
#include "tests/support/pipe_lines.h"
#include "tests/support/x_server.h"
#include "tests/support/x_windows.h"

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr char kRefusedTitle[] = "Refused once";
constexpr char kRefusedCaption[] = "Question";
constexpr char kRefusedQuestion[] = "Full screen?";
// A colour a 16-bit screen keeps as it is.
constexpr int kRed = 0x84, kGreen = 0x82, kBlue = 0x84;
constexpr std::uint32_t kShown = 0x848284;

void DrawFrame() {
    ApiDrawRectangle(0, 0, 640, 480, ApiMakeColorValue(kRed, kGreen, kBlue), 1);
    ApiFlipScreen();
}

// What one start gave.
struct RefusedStartResult {
    std::string report;  // "u N" (started) or "x N" (-1), N the openings made
    bool question_shown = false;
    WindowGeometry geometry;
    int pixels_not_shown_colour = -1;  // of the window's picture, once it settled
    std::uint32_t first_pixel = 0;
    std::string standard_error;
    int status = -1;
};

// The start with the `refused`-th opening refused (0: none; kEveryXOpening: all).
RefusedStartResult StartRefusingOpening(const XServer& server, const StartFolders& folders, int refused) {
    RefusedStartResult result;
    const std::string err_name = "stderr" + std::to_string(refused);
    const std::string err_path = (folders.dir.path() / err_name).string();
    Pipe up;
    Pipe go;
    if (!up.made() || !go.made()) return result;
    ChildProcess engine(
        [&] {
            if (!SetUpAsAPlayer(err_path, folders.empty)) return 2;
            const ManualAudio audio;  // a sound device, so that nothing is said about sound
            RefuseXOpening(refused);
            ApiSetLogFileOutput(0);
            ApiSetWindowTitleText(kRefusedTitle);
            ApiShowMessageBox(kRefusedQuestion, kRefusedCaption, 4 /* Yes and No */);
            ApiChangeWindowMode(1);
            const int started = ApiInitializeLibrary();
            if (started == 0) DrawFrame();
            const std::string report = StartReport(started);
            if (write(up.write_end(), report.data(), report.size()) != static_cast<ssize_t>(report.size())) return 3;
            // Keep the window alive and its picture shown until the test has looked.
            for (;;) {
                pollfd ready{go.read_end(), POLLIN, 0};
                if (poll(&ready, 1, 10) == 1) break;
                if (started == 0) {
                    ApiProcessWindowMessages();
                    DrawFrame();
                }
            }
            return ApiTerminateLibrary() == 0 ? 0 : 4;
        },
        {server.display()});
    // The child's ends: a child that ends early is seen at once.
    up.CloseWriteEnd();
    go.CloseReadEnd();
    XConnection x(server.display());
    if (x.get() == nullptr) return result;
    // Answer the question (Escape, No) when it shows, until the start has ended.
    result.question_shown = AnswerQuestionUntilReported(x.get(), kRefusedCaption, up.read_end());
    result.report = ReadLine(up.read_end());
    if (result.report.rfind("u ", 0) == 0) {
        const Window window = WaitForWindowTitled(x.get(), kRefusedTitle);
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
    if (write(go.write_end(), "g", 1) != 1) return result;
    engine.WaitFor(&result.status);
    result.standard_error = folders.dir.ReadFile(err_name);
    return result;
}

}  // namespace

TEST(RefusedDisplay, EachOpeningOfTheStartRefusedOnceIsMadeAgainAndTheStartShowsItsQuestionAndWindow) {
    if (!ProgramExists("Xvfb")) return NoXvfb();
    const StartFolders folders;
    XServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";

    // With nothing refused the start opens the display six times at most: the probe, SDL's
    // box, and two video starts (the desktop size's and the window's) of two connections
    // each. Then each of them refused in turn.
    const RefusedStartResult plain = StartRefusingOpening(server, folders, 0);
    ASSERT_EQ(plain.report.substr(0, 2), "u ");
    const int openings = std::atoi(plain.report.c_str() + 2);
    EXPECT_LE(openings, 6);
    for (int refused = 0; refused <= openings; ++refused) {
        SCOPED_TRACE("opening " + std::to_string(refused) + " refused");
        const RefusedStartResult start = refused == 0 ? plain : StartRefusingOpening(server, folders, refused);
        ASSERT_TRUE(WIFEXITED(start.status));
        EXPECT_EQ(WEXITSTATUS(start.status), 0);
        EXPECT_TRUE(start.question_shown);
        EXPECT_EQ(start.standard_error, "");
        EXPECT_EQ(start.report.substr(0, 2), "u ");
        if (start.report.substr(0, 2) != "u ") continue;
        // The refused opening was made again.
        if (refused > 0) {
            EXPECT_GT(std::atoi(start.report.c_str() + 2), openings);
        }
        // The window centred on the screen, showing what the program drew.
        EXPECT_EQ(start.geometry.x, (kScreenWidth - 640) / 2);
        EXPECT_EQ(start.geometry.y, (kScreenHeight - 480) / 2);
        EXPECT_EQ(start.geometry.width, 640);
        EXPECT_EQ(start.geometry.height, 480);
        EXPECT_EQ(start.pixels_not_shown_colour, 0) << "first pixel " << std::hex << start.first_pixel;
    }

    // Every opening refused: the question answered without a box, and the display line.
    const RefusedStartResult refused = StartRefusingOpening(server, folders, kEveryXOpening);
    ASSERT_TRUE(WIFEXITED(refused.status));
    EXPECT_EQ(WEXITSTATUS(refused.status), 0);
    EXPECT_FALSE(refused.question_shown);
    EXPECT_EQ(refused.report.substr(0, 2), "x ");
    EXPECT_EQ(refused.standard_error, std::string("[message box] ") + kRefusedCaption + ": " + kRefusedQuestion +
                                          " (answered 7)\n" + "Cannot open the display " + server.display() + ".\n");
}
