// The hold on SIGPIPE that each try of a display's opening runs under, reached through its
// test hook: a write to a pipe whose reader has gone, made inside it, neither ends the program
// nor leaves a SIGPIPE pending for it, also where the thread's own pending signals cannot be
// read when the hold ends (the descriptor table filled meanwhile); a SIGPIPE another process
// sends meanwhile reaches the program's handler once, as it was sent; and one the program had
// pending before, blocked, is still pending. Each case runs in a child, so that a SIGPIPE let
// through ends the child and fails the test, not the test program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/testing/display_testing.h"
#include "tests/support/child_under_x.h"
#include "tests/support/pipe_lines.h"
#include "tests/support/x_server.h"

namespace {

// SIGPIPE as the program has it before the hold: left as the system starts a program (it
// ends the program), caught by a handler of its own, or caught and blocked with one pending
// (raised on the thread itself).
enum class PipeSignal { kDefault, kHandled, kBlockedAndPending };

// The soft limit of open descriptors while the table is filled: well above what the child
// holds, well below any hard limit.
constexpr int kDescriptorLimit = 128;

// What the body inside the hold does and found (the child's; a forked child has its own).
struct Inside {
    int closed_pipe = -1;       // the write end of a pipe whose reader has gone
    bool another_process_sends = false;
    bool fills_the_table = false;
    bool write_failed = false;  // with EPIPE
    pid_t other = -1;           // the process that sent SIGPIPE
    int dups[kDescriptorLimit] = {};
    int dup_count = 0;
    bool table_full = false;  // dup failed with EMFILE
    rlimit limit_before{};
};
Inside g_inside;

volatile sig_atomic_t g_caught = 0;
volatile sig_atomic_t g_first_pid = 0;
volatile sig_atomic_t g_first_code = 0;
void CatchPipeSignal(int, siginfo_t* info, void*) {
    if (g_caught == 0) {
        g_first_pid = info->si_pid;
        g_first_code = info->si_code;
    }
    g_caught = g_caught + 1;
}

// Inside the hold: the write to the closed pipe (its SIGPIPE raised for this thread), a
// SIGPIPE sent by another process, and the descriptor table filled up to a lowered limit, so
// that the hold cannot open the thread's account of its pending signals when it ends.
void WriteToTheClosedPipeAndFillTheTable() {
    const char byte = 0;
    g_inside.write_failed = write(g_inside.closed_pipe, &byte, 1) == -1 && errno == EPIPE;
    if (g_inside.another_process_sends) {
        g_inside.other = fork();
        if (g_inside.other == 0) _exit(kill(getppid(), SIGPIPE) == 0 ? 0 : 1);
        int status = -1;
        if (g_inside.other < 0 || waitpid(g_inside.other, &status, 0) != g_inside.other || status != 0) {
            g_inside.other = -1;
        }
    }
    if (!g_inside.fills_the_table) return;
    getrlimit(RLIMIT_NOFILE, &g_inside.limit_before);
    rlimit lowered = g_inside.limit_before;
    if (lowered.rlim_cur > static_cast<rlim_t>(kDescriptorLimit)) lowered.rlim_cur = kDescriptorLimit;
    if (setrlimit(RLIMIT_NOFILE, &lowered) != 0) return;
    while (g_inside.dup_count < kDescriptorLimit) {
        const int fd = dup(g_inside.closed_pipe);
        if (fd < 0) {
            g_inside.table_full = errno == EMFILE;
            break;
        }
        g_inside.dups[g_inside.dup_count++] = fd;
    }
}

}  // namespace

// Each case in a child: SIGPIPE set up as the case says, the hold run over the body above, the
// table emptied and the limit restored afterwards; then whether SIGPIPE is pending, and the
// handler's calls during the hold, the first one's sender and code.
TEST(DisplayPipeSignal, AWriteToAClosedPipeInsideTheHoldNeverEndsTheProgramNorWhereItsSignalsCannotBeReadAtTheEnd) {
    struct Case {
        const char* name;
        PipeSignal setting;
        bool another_process_sends;
        bool fills_the_table;
        const char* found;
    };
    const Case cases[] = {
        {"left as it was, the thread's signals readable at the end", PipeSignal::kDefault, false, false,
         "pending 0 caught 0"},
        {"left as it was, the descriptor table full at the end", PipeSignal::kDefault, false, true,
         "pending 0 caught 0"},
        {"handled, one sent by another process, the thread's signals readable at the end", PipeSignal::kHandled, true,
         false, "pending 0 caught 1 first another code 0"},
        {"handled, one sent by another process, the descriptor table full at the end", PipeSignal::kHandled, true, true,
         "pending 0 caught 1 first another code 0"},
        {"blocked with one pending, the descriptor table full at the end", PipeSignal::kBlockedAndPending, false, true,
         "pending 1 caught 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pipe report;
        ASSERT_TRUE(report.made());
        const int status = RunInChild([&] {
            Pipe closed;
            if (!closed.made()) return 2;
            closed.CloseReadEnd();
            if (c.setting != PipeSignal::kDefault) {
                struct sigaction action {};
                sigemptyset(&action.sa_mask);
                action.sa_flags = SA_SIGINFO;
                action.sa_sigaction = CatchPipeSignal;
                if (sigaction(SIGPIPE, &action, nullptr) != 0) return 3;
            }
            if (c.setting == PipeSignal::kBlockedAndPending) {
                sigset_t pipe_only;
                sigemptyset(&pipe_only);
                sigaddset(&pipe_only, SIGPIPE);
                sigprocmask(SIG_BLOCK, &pipe_only, nullptr);
                raise(SIGPIPE);
            }
            g_inside.closed_pipe = closed.write_end();
            g_inside.another_process_sends = c.another_process_sends;
            g_inside.fills_the_table = c.fills_the_table;
            platform_hooks::HoldPipeSignalDuring(WriteToTheClosedPipeAndFillTheTable);
            for (int i = 0; i < g_inside.dup_count; ++i) close(g_inside.dups[i]);
            if (c.fills_the_table && setrlimit(RLIMIT_NOFILE, &g_inside.limit_before) != 0) return 4;
            if (!g_inside.write_failed) return 5;
            if (c.another_process_sends && g_inside.other < 0) return 6;
            if (c.fills_the_table && !g_inside.table_full) return 7;
            sigset_t pending;
            sigemptyset(&pending);
            sigpending(&pending);
            std::string found = "pending " + std::to_string(sigismember(&pending, SIGPIPE)) + " caught " +
                                std::to_string(g_caught);
            if (g_caught > 0) {
                const char* sender = g_first_pid == g_inside.other ? "another"
                                     : g_first_pid == getpid()     ? "itself"
                                                                   : "unknown";
                found += std::string(" first ") + sender + " code " + std::to_string(g_first_code);
            }
            found += "\n";
            return write(report.write_end(), found.data(), found.size()) == static_cast<ssize_t>(found.size()) ? 0 : 8;
        });
        report.CloseWriteEnd();
        if (!WIFEXITED(status)) {
            ADD_FAILURE() << "status " << status
                          << (WIFSIGNALED(status) ? ", ended by signal " + std::to_string(WTERMSIG(status)) : "");
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(ReadLine(report.read_end()), c.found);
    }
}
