// A program started where no window can be shown ends by itself: ApiInitializeLibrary gives
// -1, one line on standard error says which display could not be opened, and the log closes
// with the shutdown and an empty allocation list. A headless run that asks for SDL's dummy
// driver by name still starts. The engine runs in a child process with the environment of
// each case and its standard error in a file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/include/vomur.h"
#include "platform/testing/audio_testing.h"
#include "tests/support/child_under_x.h"
#include "tests/support/engine_session.h"
#include "tests/support/environment_kept.h"
#include "tests/support/x_server.h"

using engine_test::EngineSession;
using engine_test::MaskedLog;

namespace {

namespace fs = std::filesystem;

// Runs `body` with standard error going to the file `path`, in a child; the leak check at
// the child's end reports to the test's own standard error again. The child's status is
// `body`'s result, or 2 when standard error could not be moved.
int RunWithStandardErrorIn(const std::string& path, const std::function<int()>& body) {
    return RunInChild([&] {
        const int kept = dup(STDERR_FILENO);
        std::FILE* err = std::fopen(path.c_str(), "wb");
        if (kept < 0 || err == nullptr || dup2(fileno(err), STDERR_FILENO) < 0) return 2;
        std::fclose(err);
        const int result = body();
        std::fflush(nullptr);
        return dup2(kept, STDERR_FILENO) < 0 ? 2 : result;
    }, kChildWithExitChecks);
}

// The log from the window's failure to its end (stamps masked): the start-up's failure exit
// shuts the engine down and lists no block still allocated.
const char kLogAfterWindowFailure[] =
    "T:ウインドウの作成に失敗しました\r\n"
    "T:ＣＯＭを終了... 完了\r\n"
    "T:\r\n"
    "T:Alloc memory dump\r\n"
    "T:\tTotal size:0(0.000kb)  Alloc num:0\r\n"
    "T:\r\n";

}  // namespace

TEST(NoDisplay, AProgramThatCannotShowItsWindowSaysWhichDisplayAndEnds) {
    const std::string display = UnansweredDisplay();
    ASSERT_FALSE(display.empty()) << "no free display number";
    struct Case {
        const char* name;
        const char* display;  // DISPLAY, or null for none
        const char* driver;   // SDL_VIDEODRIVER, or null for none
        std::string line;     // standard error
        bool runtime = true;  // XDG_RUNTIME_DIR set (to an empty folder), or unset
    };
    const Case cases[] = {
        {"no DISPLAY", nullptr, nullptr, "No display: DISPLAY is not set.\n"},
        {"DISPLAY that no server answers", display.c_str(), nullptr, "Cannot open the display " + display + ".\n"},
        {"x11 asked for, DISPLAY that no server answers", display.c_str(), "x11",
         "Cannot open the display " + display + ".\n"},
        // Without the runtime folder a display library that looks for its socket there
        // would say so on standard error.
        {"no DISPLAY, no XDG_RUNTIME_DIR", nullptr, nullptr, "No display: DISPLAY is not set.\n", false},
        {"DISPLAY that no server answers, no XDG_RUNTIME_DIR", display.c_str(), nullptr,
         "Cannot open the display " + display + ".\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineSession session;
        const std::string runtime = EmptyRuntimeFolder(session.dir().path());
        const std::string err_path = (session.dir().path() / "stderr").string();
        const int status = RunWithStandardErrorIn(err_path, [&] {
            const EnvironmentKept display_kept("DISPLAY", c.display);
            const EnvironmentKept driver("SDL_VIDEODRIVER", c.driver);
            const EnvironmentKept wayland("WAYLAND_DISPLAY", nullptr);
            // The display servers' libraries look here for their sockets and find none.
            const EnvironmentKept sockets("XDG_RUNTIME_DIR", c.runtime ? runtime.c_str() : nullptr);
            const EnvironmentKept locale("LC_ALL", "C.UTF-8");
            const EnvironmentKept debug_output("VOMUR_DEBUG_OUTPUT", nullptr);
            return ApiInitializeLibrary() == -1 ? 0 : 1;
        });
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "ApiInitializeLibrary did not give -1";
        EXPECT_EQ(session.dir().ReadFile("stderr"), c.line);
        const std::string log = MaskedLog(session.dir().path() / "Log.txt");
        const std::string tail(kLogAfterWindowFailure);
        ASSERT_GE(log.size(), tail.size()) << log;
        EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
    }
}

TEST(NoDisplay, AHeadlessRunThatAsksForTheDummyDriverStarts) {
    EngineSession session;
    const std::string err_path = (session.dir().path() / "stderr").string();
    const int status = RunWithStandardErrorIn(err_path, [] {
        const EnvironmentKept display("DISPLAY", nullptr);
        const EnvironmentKept wayland("WAYLAND_DISPLAY", nullptr);
        const EnvironmentKept driver("SDL_VIDEODRIVER", "dummy");
        const EnvironmentKept debug_output("VOMUR_DEBUG_OUTPUT", nullptr);
        const ManualAudio audio;  // a sound device, so that nothing is said on standard error
        if (ApiInitializeLibrary() != 0) return 3;
        if (ApiProcessWindowMessages() != 0) return 4;
        return ApiTerminateLibrary() == 0 ? 0 : 5;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(session.dir().ReadFile("stderr"), "");
}
