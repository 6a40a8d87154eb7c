// Copies of one program started at the same moment: eight children, released together
// through a barrier, each start the engine with the same lock folder; exactly one runs and
// every other ends its start with -1, the double-start log lines and the standard-error
// line (with a double start permitted, all run and only one finds no other). A copy that
// passes the check is held before it registers its window class until every copy has
// passed or been refused, so no copy's window can come before another's check; where more
// than one passed (and a double start is not permitted) none goes on. Every wait of the
// test ends within a third of what is left of its limit, saying what it had not heard.
// Headless (SDL's dummy driver) and in windows on a private X server (skipped only when
// Xvfb is not installed).
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

bool CopyOutputHas(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What a copy tells the parent: two bytes, its number and one of these.
constexpr char kAtTheGate = 'g';  // passed the check, held before registering its class
constexpr char kRan = '0';        // its start gave 0
constexpr char kRefused = 'm';    // its start gave -1
constexpr char kSilent = 'n';     // (parent only) nothing heard

// A copy held at the gate ends there (status kStoppedAtTheGate) when it reads a byte from
// the gate, and goes on to register its class when the gate closes.
constexpr int kStoppedAtTheGate = 9;

// The test's waits for its copies together take at most this share of what is left of
// the test's limit when the copies start: a copy held for good (two that run side by side
// under X each wait while their window is not the active one) ends the test with what it
// heard by then, a long way from ctest's limit, where a time-out would say nothing.
constexpr int kWaitShareOfLimit = 3;

// What is left of the copies' waits, counted down on the test's own clock.
class CopiesDeadline {
public:
    CopiesDeadline() : share_ms_(TestWaitMs() / kWaitShareOfLimit), stop_at_(TestWaitMs() - share_ms_) {}
    int LeftMs() const { return std::max(TestWaitMs() - stop_at_, 1); }
    int seconds() const { return share_ms_ / 1000; }

private:
    int share_ms_;
    int stop_at_;
};

// The copy's side of the gate: set in the child before its start.
int g_copy = -1;
int g_report_fd = -1;
int g_gate_fd = -1;

void HoldBeforeRegistering(const char* call_name) {
    if (std::strcmp(call_name, "RegisterClassExA") != 0 || g_gate_fd < 0) return;
    const char said[2] = {static_cast<char>('0' + g_copy), kAtTheGate};
    if (write(g_report_fd, said, 2) != 2) std::_Exit(8);
    char byte = 0;
    if (read(g_gate_fd, &byte, 1) != 0) std::_Exit(kStoppedAtTheGate);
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
    std::string cut_short;   // why the copies were not all seen to the end, or empty
};

// Reads two-byte reports into `outcome` until `done` holds; false when `deadline` passes
// first (or the reports end).
template <typename Done>
bool ReadReports(int fd, const CopiesDeadline& deadline, Outcome* outcome, Done done) {
    while (!done()) {
        pollfd wait_report{fd, POLLIN, 0};
        char said[2];
        if (poll(&wait_report, 1, deadline.LeftMs()) != 1 || read(fd, said, 2) != 2) return false;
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

// The copies not heard from yet, as " 0 3 5": at the check, those neither held at the gate
// nor refused; else those without a start result.
std::string Silent(const Outcome& outcome, bool at_the_check) {
    std::string silent;
    for (int i = 0; i < kCopies; ++i) {
        const CopyState& c = outcome.copies[i];
        if (c.result == kSilent && (!at_the_check || c.gate == kSilent)) silent += " " + std::to_string(i);
    }
    return silent;
}

// Starts kCopies children in `session`'s folder (copy<i>/ each, standard error in
// copy<i>/stderr), with a double start permitted or not, and releases them at once. Copies
// that pass the check wait before registering their window class until every copy has
// passed or been refused; when a double start is not permitted and more than one passed,
// they end there. With a display the shown windows titled "Vomur" are counted; every
// copy's log and standard error are read before any ends. Each child keeps its window's
// messages flowing until the parent says so; a copy that ran ends the engine. A wait that
// reaches the deadline ends the copies and says so in `cut_short`.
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
    const CopiesDeadline deadline;
    const std::string within = " within " + std::to_string(deadline.seconds()) + " s";
    barrier.CloseWriteEnd();  // all at once
    const bool all_checked = ReadReports(report.read_end(), deadline, &outcome, [&] {
        return Silent(outcome, true).empty();
    });
    if (!all_checked) {
        outcome.cut_short = "no word from copy" + Silent(outcome, true) + " on its check" + within;
    } else if (!permitted && outcome.passed_check > 1) {
        // The outcome is decided; copies that ran side by side in windows would hold their
        // starts while their window is not the active one.
        outcome.cut_short =
            std::to_string(outcome.passed_check) + " copies passed the check: stopped before their windows";
        const std::string stop(static_cast<std::size_t>(outcome.passed_check), 's');
        if (write(gate.write_end(), stop.data(), stop.size()) != static_cast<ssize_t>(stop.size())) std::abort();
    }
    gate.CloseWriteEnd();
    if (outcome.cut_short.empty() &&
        !ReadReports(report.read_end(), deadline, &outcome, [&] { return Silent(outcome, false).empty(); })) {
        outcome.cut_short = "no start result from copy" + Silent(outcome, false) + within;
    }
    if (!display.empty() && outcome.cut_short.empty()) {
        XConnection x(display);
        if (x.get() != nullptr && outcome.ran > 0 && WaitForWindowTitled(x.get(), "Vomur", deadline.LeftMs()) != 0) {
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
    std::string killed;
    for (int i = 0; i < kCopies; ++i) {
        int status = -1;
        if (!children[i]->WaitFor(&status, deadline.LeftMs())) {
            killed += " " + std::to_string(i);
            continue;
        }
        const bool stopped = outcome.copies[i].gate == kAtTheGate && outcome.copies[i].result == kSilent &&
                             WIFEXITED(status) && WEXITSTATUS(status) == kStoppedAtTheGate;
        EXPECT_TRUE(stopped || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "copy " << i << " status " << status;
    }
    if (!killed.empty()) {
        outcome.cut_short += (outcome.cut_short.empty() ? "" : "; ") + std::string("copy") + killed +
                             " not ended" + within + ", killed";
    }
    return outcome;
}

// Exactly one copy passed the check and ran; each other one gave -1 after the check, said
// why on standard error and made no window class.
void ExpectExactlyOneRan(const Outcome& outcome) {
    EXPECT_EQ(outcome.passed_check, 1) << "of " << kCopies << " copies, " << outcome.passed_check
                                       << " passed the check";
    ASSERT_EQ(outcome.cut_short, "");
    EXPECT_EQ(outcome.ran, 1) << "of " << kCopies << " copies started together, " << outcome.ran << " ran";
    for (int i = 0; i < kCopies; ++i) {
        SCOPED_TRACE("copy " + std::to_string(i));
        const CopyState& copy = outcome.copies[i];
        ASSERT_NE(copy.result, kSilent) << "never reported its start";
        if (copy.result == kRan) {
            EXPECT_TRUE(CopyOutputHas(copy.log, kCheckPassed)) << copy.log;
            EXPECT_FALSE(CopyOutputHas(copy.err, kRefusedLine)) << copy.err;
        } else {
            EXPECT_TRUE(CopyOutputHas(copy.log, kCheckRefused)) << copy.log;
            EXPECT_FALSE(CopyOutputHas(copy.log, "ウインドウクラスを登録します")) << copy.log;
            EXPECT_EQ(copy.err, kRefusedLine);
        }
    }
}

// With a double start permitted every copy runs, and exactly one found no other running.
void ExpectAllRanOneFirst(const Outcome& outcome) {
    ASSERT_EQ(outcome.cut_short, "");
    EXPECT_EQ(outcome.ran, kCopies);
    int first = 0;
    for (int i = 0; i < kCopies; ++i) {
        SCOPED_TRACE("copy " + std::to_string(i));
        const CopyState& copy = outcome.copies[i];
        EXPECT_EQ(copy.result, kRan);
        if (CopyOutputHas(copy.log, kCheckPassed)) {
            ++first;
        } else {
            EXPECT_TRUE(CopyOutputHas(copy.log, kCheckGoesOn)) << copy.log;
        }
        EXPECT_FALSE(CopyOutputHas(copy.err, kRefusedLine)) << copy.err;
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
    if (outcome.cut_short.empty()) {
        EXPECT_EQ(outcome.shown_windows, 1);
    }
}
