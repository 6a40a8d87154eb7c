// Copies of one program started at the same moment: eight children, released together
// through a barrier, each start the engine with the same lock folder; exactly one runs and
// every other ends its start with -1, the double-start log lines and the standard-error
// line (with a double start permitted, all run and only one finds no other). A copy that
// passes the check is held before it registers its window class until every copy has
// passed or been refused, so no copy's window can come before another's check. Headless
// (SDL's dummy driver) and in windows on a private X server (skipped only when Xvfb is not
// installed).
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/system_block.h"
#include "engine/include/vomur.h"
#include "platform/testing/window_testing.h"
#include "tests/support/child_under_x.h"
#include "tests/support/engine_session.h"
#include "tests/support/pipe_lines.h"
#include "tests/support/test_limit.h"
#include "tests/support/x_server.h"
#include "tests/support/x_windows.h"

using engine_test::EngineSession;
using engine_test::MaskedLog;

namespace {

constexpr int kCopies = 8;
// The check's line, as it ends (the timer report before it leaves a space at its start).
const char kCheckRefused[] = "ソフトの二重起動検査... 二重起動されています、ソフトを終了します\r\n";
const char kCheckPassed[] = "ソフトの二重起動検査... 二重起動はされていませんでした\r\n";
const char kCheckGoesOn[] = "ソフトの二重起動検査... 二重起動されていますが続行します\r\n";
const char kRefusedLine[] = "The game is already running.\n";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What a copy tells the parent: two bytes, its number and one of these.
constexpr char kAtTheGate = 'g';  // passed the check, held before registering its class
constexpr char kRan = '0';        // its start gave 0
constexpr char kRefused = 'm';    // its start gave -1
constexpr char kSilent = 'n';     // (parent only) nothing heard

// The copy's side of the gate: set in the child before its start.
int g_copy = -1;
int g_report_fd = -1;
int g_gate_fd = -1;

void HoldBeforeRegistering(const char* call_name) {
    if (std::strcmp(call_name, "RegisterClassExA") != 0 || g_gate_fd < 0) return;
    const char said[2] = {static_cast<char>('0' + g_copy), kAtTheGate};
    if (write(g_report_fd, said, 2) != 2) std::_Exit(8);
    char byte = 0;
    if (read(g_gate_fd, &byte, 1) != 0) std::_Exit(9);
    g_gate_fd = -1;
}

struct CopyState {
    char gate = kSilent;    // kAtTheGate once it said so
    char result = kSilent;  // kRan or kRefused
    std::string log;        // Log.txt (stamps masked) and standard error, read while all run
    std::string err;
};

struct Outcome {
    std::vector<CopyState> copies;
    int passed_check = 0;
    int ran = 0;
    int shown_windows = -1;  // windows titled "Vomur" on the X server while all stayed up
};

// Reads two-byte reports into `outcome` until `done` holds; false on the test's limit.
template <typename Done>
bool ReadReports(int fd, Outcome* outcome, Done done) {
    while (!done()) {
        pollfd wait_report{fd, POLLIN, 0};
        char said[2];
        if (poll(&wait_report, 1, TestWaitMs()) != 1 || read(fd, said, 2) != 2) return false;
        const int copy = said[0] - '0';
        if (copy < 0 || copy >= kCopies) return false;
        CopyState& state = outcome->copies[copy];
        if (said[1] == kAtTheGate) {
            state.gate = kAtTheGate;
            ++outcome->passed_check;
        } else {
            state.result = said[1];
            if (said[1] == kRan) ++outcome->ran;
        }
    }
    return true;
}

// Starts kCopies children in `session`'s folder (copy<i>/ each, standard error in
// copy<i>/stderr), with a double start permitted or not, and releases them at once. Copies that pass the check wait before
// registering their window class until every copy has passed or been refused. With a
// display the shown windows titled "Vomur" are counted; every copy's log and standard
// error are read before any ends. Each child keeps its window's messages flowing until
// the parent says so; a copy that ran ends the engine.
Outcome StartCopiesTogether(const EngineSession& session, const std::string& display, bool permitted) {
    Pipe barrier;
    Pipe gate;
    Pipe report;
    Pipe go;
    if (!barrier.made() || !gate.made() || !report.made() || !go.made()) std::abort();
    const std::filesystem::path root = session.dir().path();
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int i = 0; i < kCopies; ++i) {
        const std::filesystem::path folder = root / ("copy" + std::to_string(i));
        std::filesystem::create_directories(folder);
        children.push_back(std::make_unique<ChildProcess>(
            [&, i, folder] {
                // Only the parent keeps the write ends: closing them opens the barrier, the
                // gate and the end.
                barrier.CloseWriteEnd();
                gate.CloseWriteEnd();
                go.CloseWriteEnd();
                report.CloseReadEnd();
                std::filesystem::current_path(folder);
                unsetenv("VOMUR_DEBUG_OUTPUT");
                std::fflush(nullptr);
                std::FILE* err = std::fopen((folder / "stderr").c_str(), "wb");
                if (err == nullptr || dup2(fileno(err), STDERR_FILENO) < 0) return 4;
                g_copy = i;
                g_report_fd = report.write_end();
                g_gate_fd = gate.read_end();
                const CallObserver hold(HoldBeforeRegistering);
                GetSystemBlock()->settings.double_start_permitted = permitted ? 1 : 0;
                char byte = 0;
                if (read(barrier.read_end(), &byte, 1) != 0) return 5;
                const int result = ApiInitializeLibrary();
                const char said[2] = {static_cast<char>('0' + i), result == 0 ? kRan : kRefused};
                if (write(report.write_end(), said, 2) != 2) return 6;
                for (;;) {
                    pollfd wait_go{go.read_end(), POLLIN, 0};
                    if (poll(&wait_go, 1, 10) == 1) break;
                    if (result == 0) ApiProcessWindowMessages();
                }
                if (result != 0) return 0;
                return ApiTerminateLibrary() == 0 ? 0 : 7;
            },
            display.empty() ? kChildWithExitChecks : ChildOptions{display, 0, false}));
    }
    barrier.CloseReadEnd();
    gate.CloseReadEnd();
    report.CloseWriteEnd();
    go.CloseReadEnd();

    Outcome outcome;
    outcome.copies.resize(kCopies);
    barrier.CloseWriteEnd();  // all at once
    ReadReports(report.read_end(), &outcome, [&] {
        for (const CopyState& c : outcome.copies) {
            if (c.gate == kSilent && c.result == kSilent) return false;
        }
        return true;
    });
    gate.CloseWriteEnd();
    ReadReports(report.read_end(), &outcome, [&] {
        for (const CopyState& c : outcome.copies) {
            if (c.result == kSilent) return false;
        }
        return true;
    });
    if (!display.empty()) {
        XConnection x(display);
        if (x.get() != nullptr && outcome.ran > 0 && WaitForWindowTitled(x.get(), "Vomur") != 0) {
            const auto vomur = [](const std::string& title) { return title == "Vomur"; };
            outcome.shown_windows = static_cast<int>(FindWindows(x.get(), vomur).size());
        }
    }
    for (int i = 0; i < kCopies; ++i) {
        const std::filesystem::path folder = root / ("copy" + std::to_string(i));
        outcome.copies[i].log = MaskedLog(folder / "Log.txt");
        outcome.copies[i].err = ReadWhole(folder / "stderr");
    }
    go.CloseWriteEnd();
    report.CloseReadEnd();
    for (int i = 0; i < kCopies; ++i) {
        int status = -1;
        children[i]->WaitFor(&status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "copy " << i << " status " << status;
    }
    return outcome;
}

// Exactly one copy passed the check and ran; each other one gave -1 after the check, said
// why on standard error and made no window class.
void ExpectExactlyOneRan(const Outcome& outcome) {
    EXPECT_EQ(outcome.passed_check, 1) << "of " << kCopies << " copies, " << outcome.passed_check
                                       << " passed the check";
    EXPECT_EQ(outcome.ran, 1) << "of " << kCopies << " copies started together, " << outcome.ran << " ran";
    for (int i = 0; i < kCopies; ++i) {
        SCOPED_TRACE("copy " + std::to_string(i));
        const CopyState& copy = outcome.copies[i];
        ASSERT_NE(copy.result, kSilent) << "never reported its start";
        if (copy.result == kRan) {
            EXPECT_TRUE(Contains(copy.log, kCheckPassed)) << copy.log;
            EXPECT_FALSE(Contains(copy.err, kRefusedLine)) << copy.err;
        } else {
            EXPECT_TRUE(Contains(copy.log, kCheckRefused)) << copy.log;
            EXPECT_FALSE(Contains(copy.log, "ウインドウクラスを登録します")) << copy.log;
            EXPECT_EQ(copy.err, kRefusedLine);
        }
    }
}

// With a double start permitted every copy runs, and exactly one found no other running.
void ExpectAllRanOneFirst(const Outcome& outcome) {
    EXPECT_EQ(outcome.ran, kCopies);
    int first = 0;
    for (int i = 0; i < kCopies; ++i) {
        SCOPED_TRACE("copy " + std::to_string(i));
        const CopyState& copy = outcome.copies[i];
        EXPECT_EQ(copy.result, kRan);
        if (Contains(copy.log, kCheckPassed)) {
            ++first;
        } else {
            EXPECT_TRUE(Contains(copy.log, kCheckGoesOn)) << copy.log;
        }
        EXPECT_FALSE(Contains(copy.err, kRefusedLine)) << copy.err;
    }
    EXPECT_EQ(first, 1) << "of " << kCopies << " copies, " << first << " found no other running";
}

}  // namespace

TEST(CopiesStartedTogether, HeadlessExactlyOneRuns) {
    EngineSession session;
    ExpectExactlyOneRan(StartCopiesTogether(session, "", false));
}

TEST(CopiesStartedTogether, HeadlessWithADoubleStartPermittedAllRunAndOneFindsNoOther) {
    EngineSession session;
    ExpectAllRanOneFirst(StartCopiesTogether(session, "", true));
}

TEST(CopiesStartedTogether, InWindowsExactlyOneRunsAndShowsItsWindow) {
    if (!ProgramExists("Xvfb")) return NoXvfb();
    EngineSession session;
    XServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const Outcome outcome = StartCopiesTogether(session, server.display(), false);
    ExpectExactlyOneRan(outcome);
    EXPECT_EQ(outcome.shown_windows, 1);
}
