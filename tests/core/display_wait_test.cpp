// How long a start waits for its X display. Where the display's socket takes connections but
// the server drops them before their set-up is answered (a server starting over, slowly on a
// busy machine), the start waits for it for seconds: with every connection dropped for 0.5,
// 1.5 or 3 s from the start's first, the question is shown (a real box, answered with
// Escape) and the start in a window gives 0, saying nothing on standard error. Where nothing listens, or the
// server answers the set-up with a refusal, the start ends soon with -1 and the lines of a
// start without a display. A display that gave no opening through a whole wait is tried
// once per opening after that, until an opening succeeds. The dropping and refusing servers
// are a fake of the test's (fake_x_server.h) that the program's X connections are sent to
// for a while (refused_x_connection.h); the real server behind them is a private Xvfb. The
// program runs as a player starts it, in a child. Skipped only when Xvfb is not installed,
// and then failed in a CI run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/include/vomur.h"
#include "platform/testing/audio_testing.h"
#include "platform/testing/display_testing.h"
#include "tests/core/fake_x_server.h"
#include "tests/core/player_start.h"
#include "tests/core/refused_x_connection.h"
#include "tests/support/child_under_x.h"
#include "tests/support/pipe_lines.h"
#include "tests/support/x_server.h"
#include "tests/support/x_windows.h"

namespace {

constexpr char kTitle[] = "Display wait";
constexpr char kCaption[] = "Question";
constexpr char kQuestion[] = "Go on?";
// The program waits ten seconds for a server that drops its connections: a start that ends
// sooner did not wait for one (as a start on an idle machine ends in well under a second,
// this leaves a busy one room).
constexpr std::int64_t kEndedWithoutTheLongWaitMs = 10000;

std::int64_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// How the start's X openings are met.
struct Openings {
    std::string fake_path;  // empty: none go to the fake
    int fake_ms = 0;        // for this long from the first (-1: throughout)
};

// What one start gave.
struct StartResult {
    bool question_shown = false;
    std::string started;  // "u" (0) or "x" (-1)
    int sent_to_fake = 0;
    std::int64_t elapsed_ms = -1;  // from the question to the start's end
    std::string standard_error;
    int status = -1;
};

// A start on `display`: the question, then the engine started in a window. With `server`,
// the question box is answered there (Escape) while it shows.
StartResult Start(const std::string& display, const XServer* server, const StartFolders& folders,
                  const Openings& openings) {
    StartResult result;
    const std::string err_path = (folders.dir.path() / "stderr").string();
    Pipe up;
    if (!up.made()) return result;
    ChildProcess engine(
        [&] {
            if (!SetUpAsAPlayer(err_path, folders.empty)) return 2;
            const ManualAudio audio;  // a sound device, so that nothing is said about sound
            RefuseXOpening(0);
            if (!openings.fake_path.empty()) SendXOpeningsTo(openings.fake_path, openings.fake_ms);
            ApiSetLogFileOutput(0);
            ApiSetWindowTitleText(kTitle);
            const std::int64_t begun = MonotonicMs();
            ApiShowMessageBox(kQuestion, kCaption, 4 /* Yes and No */);
            ApiChangeWindowMode(1);
            const int started = ApiInitializeLibrary();
            const std::int64_t elapsed = MonotonicMs() - begun;
            const std::string report = std::string(started == 0 ? "u " : "x ") + std::to_string(XOpeningsSent()) + " " +
                                       std::to_string(elapsed) + "\n";
            if (write(up.write_end(), report.data(), report.size()) != static_cast<ssize_t>(report.size())) return 3;
            return started != 0 || ApiTerminateLibrary() == 0 ? 0 : 4;
        },
        {display});
    up.CloseWriteEnd();
    if (server != nullptr) {
        const XConnection x(server->display());
        if (x.get() == nullptr) return result;
        result.question_shown = AnswerQuestionUntilReported(x.get(), kCaption, up.read_end());
    }
    std::istringstream report(ReadLine(up.read_end()));
    report >> result.started >> result.sent_to_fake >> result.elapsed_ms;
    engine.WaitFor(&result.status);
    result.standard_error = folders.dir.ReadFile("stderr");
    return result;
}

// The lines of a start without a display on `display`: the question answered No, then the
// display named.
std::string NoDisplayLines(const std::string& display) {
    return std::string("[message box] ") + kCaption + ": " + kQuestion + " (answered 7)\n" +
           "Cannot open the display " + display + ".\n";
}

// `text` without the fake server's refusals, which the client library writes on standard
// error at each refused opening, a line each.
std::string WithoutRefusals(std::string text) {
    const std::string refusal = std::string(kFakeXRefusal) + "\n";
    for (std::size_t at = text.find(refusal); at != std::string::npos; at = text.find(refusal, at)) {
        text.erase(at, refusal.size());
    }
    return text;
}

}  // namespace

TEST(DisplayWait, AServerThatDropsEveryConnectionForSecondsFromTheStartIsWaitedForAndTheStartShowsItsQuestion) {
    if (!ProgramExists("Xvfb")) return NoXvfb();
    const StartFolders folders;
    XServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const std::string fake_path = (folders.dir.path() / "drops").string();
    const FakeXServer dropping(fake_path, FakeXServerAnswer::kDrops);
    ASSERT_TRUE(dropping.listening());
    for (const int dropped_ms : {500, 1500, 3000}) {
        SCOPED_TRACE("connections dropped for " + std::to_string(dropped_ms) + " ms");
        const StartResult start = Start(server.display(), &server, folders, Openings{fake_path, dropped_ms});
        ASSERT_TRUE(WIFEXITED(start.status)) << start.status;
        EXPECT_EQ(WEXITSTATUS(start.status), 0);
        EXPECT_TRUE(start.question_shown);
        EXPECT_EQ(start.started, "u");
        EXPECT_GT(start.sent_to_fake, 0);
        EXPECT_EQ(start.standard_error, "");
        std::cout << dropped_ms << " ms dropped: question shown " << start.question_shown << ", start "
                  << (start.started == "u" ? 0 : -1) << ", " << start.elapsed_ms << " ms" << std::endl;
    }
}

// Nothing listens on the display's socket, or the fake answers every set-up with a refusal
// (the real server behind it never reached): both are answers, and the start ends without
// the long wait.
TEST(DisplayWait, WhereNothingListensOrTheServerRefusesTheSetUpTheStartEndsSoonWithoutADisplay) {
    if (!ProgramExists("Xvfb")) return NoXvfb();
    const StartFolders folders;
    XServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const std::string unanswered = UnansweredDisplay();
    ASSERT_FALSE(unanswered.empty()) << "no free display number";
    const std::string fake_path = (folders.dir.path() / "refuses").string();
    const FakeXServer refusing(fake_path, FakeXServerAnswer::kRefuses);
    ASSERT_TRUE(refusing.listening());
    struct Case {
        const char* name;
        std::string display;
        Openings openings;
    };
    const Case cases[] = {
        {"nothing listens", unanswered, Openings{}},
        {"the set-up refused", server.display(), Openings{fake_path, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StartResult start = Start(c.display, nullptr, folders, c.openings);
        ASSERT_TRUE(WIFEXITED(start.status)) << start.status;
        EXPECT_EQ(WEXITSTATUS(start.status), 0);
        EXPECT_EQ(start.started, "x");
        EXPECT_EQ(WithoutRefusals(start.standard_error), NoDisplayLines(c.display));
        if (!c.openings.fake_path.empty()) {
            EXPECT_NE(start.standard_error.find(std::string(kFakeXRefusal) + "\n"), std::string::npos);
        }
        EXPECT_GE(start.elapsed_ms, 0);
        EXPECT_LT(start.elapsed_ms, kEndedWithoutTheLongWaitMs);
        std::cout << c.name << ": start " << (start.started == "u" ? 0 : -1) << " after " << start.elapsed_ms << " ms"
                  << std::endl;
    }
}

// The probe (as a question box and a window's video ask it) on displays where nothing
// listens: the first opening on a display is tried again through a whole wait, the ones
// after it once each; on other displays named, a whole wait again. Once a server answers on
// the display, the rule starts over: when it has gone, the next opening waits again.
TEST(DisplayWait, AfterAWholeWaitTheOpeningsOnTheSameDisplayAreTriedOnceEachUntilOneSucceeds) {
    if (!ProgramExists("Xvfb")) return NoXvfb();
    const int first = FreeDisplayNumber();
    ASSERT_GE(first, 0) << "no free display number";
    const std::string other = UnansweredDisplay();
    ASSERT_FALSE(other.empty()) << "no free display number";
    const std::string display = ":" + std::to_string(first);
    const ScopedTempDir dir;
    const std::string runtime = EmptyRuntimeFolder(dir.path());
    Pipe up;
    ASSERT_TRUE(up.made());
    // Each step: the probe's answer and whether its opening was made once or again.
    const int status = RunInChild(
        [&] {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("WAYLAND_DISPLAY");
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            std::string steps;
            const auto probe = [&] {
                RefuseXOpening(0);
                const bool answered = DisplayAnswersForTesting();
                const int openings = XOpeningsMade();
                steps += std::string(answered ? "answered " : "not ") + (openings == 1 ? "once" : "again") + "\n";
            };
            setenv("DISPLAY", display.c_str(), 1);
            probe();
            probe();
            probe();
            setenv("DISPLAY", other.c_str(), 1);
            probe();
            probe();
            {
                setenv("DISPLAY", display.c_str(), 1);
                XServerOptions options;
                options.number = first;
                const XServer server(options);
                if (server.display().empty()) return 2;
                probe();
            }
            probe();
            probe();
            return write(up.write_end(), steps.data(), steps.size()) == static_cast<ssize_t>(steps.size()) ? 0 : 3;
        },
        ChildOptions{});
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 0);
    up.CloseWriteEnd();
    std::string steps;
    for (std::string line = ReadLine(up.read_end()); !line.empty(); line = ReadLine(up.read_end())) {
        steps += line + "\n";
    }
    EXPECT_EQ(steps,
              "not again\n"
              "not once\n"
              "not once\n"
              "not again\n"
              "not once\n"
              "answered once\n"
              "not again\n"
              "not once\n");
}
