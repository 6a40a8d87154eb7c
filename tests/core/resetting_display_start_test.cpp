// Player starts on an X server that starts over whenever its last client leaves (Xvfb's own
// default, as under xvfb-run), while another client opens and closes the display in a loop:
// the server starts over again and again, and a start's first opening often meets it doing
// so. Every start shows its question (a real box, answered with Escape) and starts the
// engine in a window, saying nothing on standard error. The test watches the screen through
// the file the server keeps it in and connects only while a box is up, so that it never
// keeps the server from starting over when the program first opens the display. Each start
// runs in a child, on the manual clock; four lanes, each a child with a server and another
// client of its own, run their starts side by side. Skipped only when Xvfb is not
// installed, and then failed in a CI run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/include/vomur.h"
#include "platform/testing/audio_testing.h"
#include "platform/testing/manual_clock.h"
#include "tests/core/player_start.h"
#include "tests/core/refused_x_connection.h"
#include "tests/support/child_under_x.h"
#include "tests/support/pipe_lines.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_server.h"
#include "tests/support/x_windows.h"

namespace {

// Some one start in four meets the server starting over at its first opening (the test
// prints how many did). A start takes most of a second under the sanitizers, mostly waiting
// on its server, so four lanes, each with a server and another client of its own, run their
// starts side by side: a hundred starts in the time of twenty-five, and a start that fails
// one time in a hundred fails the test with a chance of 1 - 0.99^100, about two in three.
constexpr int kLanes = 4;
constexpr int kStartsPerLane = 25;
// On a crowded machine a server starting over again and again takes long each time (a start
// then takes some ten seconds), so a lane starts no more once this share of the test's limit
// has gone: the test ends in time, with fewer starts.
constexpr int kLaneShareOfLimit = 3;
constexpr char kResettingCaption[] = "Question while the display starts over";
constexpr char kResettingTitle[] = "Resetting display";
constexpr char kScreen[] = "640x480x24";

// The other client's pause between closing the display and opening it again: short enough
// that the server starts over again and again, long enough to leave the machine to the
// starts.
constexpr useconds_t kOtherClientPauseUs = 10000;

// True when the screen, in the file the server keeps it in, has a pixel that is not black:
// the root window is black, so something is shown on it.
bool SomethingShown(const std::string& screen_folder) {
    const WindowPixels screen = ReadScreenFile(screen_folder);
    return std::any_of(screen.pixels.begin(), screen.pixels.end(), [](std::uint32_t pixel) { return pixel != 0; });
}

// What one start gave.
struct ResettingStartResult {
    bool question_shown = false;
    std::string report;  // "u N" (started) or "x N" (-1), N the openings made
    std::string standard_error;
    int status = -1;
};

ResettingStartResult StartOnResettingDisplay(const XServer& server, const std::string& screen_folder,
                                             const StartFolders& folders) {
    ResettingStartResult result;
    const std::string err_path = (folders.dir.path() / "stderr").string();
    Pipe up;
    ChildProcess engine(
        [&] {
            // As a player starts it, with the engine's waits on the manual clock.
            if (!SetUpAsAPlayer(err_path, folders.empty)) return 2;
            const ManualAudio audio;
            const ManualClock clock;
            RefuseXOpening(0);
            ApiSetLogFileOutput(0);
            ApiSetWindowTitleText(kResettingTitle);
            ApiShowMessageBox("Go on?", kResettingCaption, 4 /* Yes and No */);
            ApiChangeWindowMode(1);
            const int started = ApiInitializeLibrary();
            const std::string report = StartReport(started);
            if (write(up.write_end(), report.data(), report.size()) != static_cast<ssize_t>(report.size())) return 3;
            return ApiTerminateLibrary() == 0 ? 0 : 4;
        },
        {server.display()});
    up.CloseWriteEnd();
    // The box shows on the screen, or the start goes on without it.
    WaitUntil([&] { return LineWaiting(up.read_end()) || SomethingShown(screen_folder); });
    if (!LineWaiting(up.read_end())) {
        const XConnection x(server.display());
        if (x.get() == nullptr) return result;
        result.question_shown = AnswerQuestionUntilReported(x.get(), kResettingCaption, up.read_end());
    }
    result.report = ReadLine(up.read_end());
    engine.WaitFor(&result.status);
    result.standard_error = folders.dir.ReadFile("stderr");
    return result;
}

// One lane: its own server, the other client on it, and its starts one after another. What
// went wrong is written to `report_path`, a line a fault, then "made N again M": the starts
// made, and how many of them met the server starting over. The lane's status is 0 once it has run every start.
int RunLane(const std::string& report_path) {
    const StartFolders folders;
    const std::string screen_folder = (folders.dir.path() / "screen").string();
    std::filesystem::create_directory(screen_folder);
    XServer server(XServerOptions{kScreen, true, screen_folder});
    std::ofstream report(report_path);
    if (server.display().empty()) {
        report << "Xvfb did not start\n";
        return 1;
    }

    // A start before the other client comes meets no server starting over: the openings a
    // start makes then.
    const ResettingStartResult plain = StartOnResettingDisplay(server, screen_folder, folders);
    if (!plain.question_shown || plain.report.rfind("u ", 0) != 0) {
        report << "the start before the other client came: shown " << plain.question_shown << ", report \""
               << plain.report << "\"\n";
        return 1;
    }
    const int plain_openings = std::atoi(plain.report.c_str() + 2);

    // The other client: opens the display and closes it again, pausing briefly, until the
    // lane ends it. A connection the server drops as it starts over is let go quietly.
    ChildProcess other(
        [] {
            XSetIOErrorHandler([](Display*) { return 0; });
            for (;;) {
                if (Display* display = XOpenDisplay(nullptr)) {
                    XSetIOErrorExitHandler(display, [](Display*, void*) {}, nullptr);
                    XCloseDisplay(display);
                }
                usleep(kOtherClientPauseUs);
            }
            return 0;
        },
        {server.display()});

    int made_again = 0;
    int made = 0;
    const int stop_starting_at = TestWaitMs() - TestWaitMs() / kLaneShareOfLimit;
    for (; made < kStartsPerLane && TestWaitMs() > stop_starting_at; ++made) {
        const ResettingStartResult start = StartOnResettingDisplay(server, screen_folder, folders);
        const std::string name = "start " + std::to_string(made) + ": ";
        if (!WIFEXITED(start.status) || WEXITSTATUS(start.status) != 0) {
            report << name << "child status " << start.status << "\n";
        }
        if (!start.question_shown) report << name << "question not shown\n";
        if (start.report.rfind("u ", 0) != 0) report << name << "report \"" << start.report << "\"\n";
        if (!start.standard_error.empty()) {
            std::string said = start.standard_error;  // on one line of the report
            for (std::size_t at = said.find('\n'); at != std::string::npos; at = said.find('\n', at + 2)) {
                said.replace(at, 1, "\\n");
            }
            report << name << "standard error \"" << said << "\"\n";
        }
        made_again += std::atoi(start.report.c_str() + 2) > plain_openings;
    }
    report << "made " << made << " again " << made_again << "\n";
    return 0;
}

}  // namespace

TEST(ResettingDisplayStart, EveryStartShowsItsQuestionAndStartsWhileAnotherClientComesAndGoes) {
    if (!ProgramExists("Xvfb")) return NoXvfb();
    const ScopedTempDir reports;
    std::vector<std::unique_ptr<ChildProcess>> lanes;
    for (int lane = 0; lane < kLanes; ++lane) {
        const std::string report_path = (reports.path() / std::to_string(lane)).string();
        lanes.push_back(std::make_unique<ChildProcess>([report_path] { return RunLane(report_path); }, ChildOptions{}));
        ASSERT_TRUE(lanes.back()->started());
    }
    std::vector<std::string> faults;
    int made = 0;
    int made_again = 0;
    for (int lane = 0; lane < kLanes; ++lane) {
        int status = -1;
        lanes[lane]->WaitFor(&status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "lane " << lane << ": status " << status;
        std::istringstream lines(reports.ReadFile(std::to_string(lane)));
        for (std::string line; std::getline(lines, line);) {
            int lane_made = 0;
            int lane_made_again = 0;
            if (std::sscanf(line.c_str(), "made %d again %d", &lane_made, &lane_made_again) == 2) {
                made += lane_made;
                made_again += lane_made_again;
            } else {
                faults.push_back("lane " + std::to_string(lane) + ", " + line);
            }
        }
    }
    EXPECT_EQ(faults, std::vector<std::string>{});
    std::cout << made << " starts, " << made_again << " of them with an opening made again\n";
}
