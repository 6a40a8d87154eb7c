// How long a start waits for its X display. Where the display's socket takes connections but
// the server drops them before their set-up is answered (a server starting over, slowly on a
// busy machine), the start waits for it for seconds: with every connection dropped for 0.5,
// 1.5 or 3 s from the start's first, on either of the display's sockets or on both, and with
// SDL_VIDEODRIVER unset or naming X11's driver as SDL reads it, the question is shown (a real
// box, answered with Escape) and the start in a window gives 0, saying nothing on standard
// error. Where the socket takes each connection and closes it at once, the start waits as long
// and then ends as the game does without a display (255 and its lines), and the openings'
// writes to the closed connections neither end it by SIGPIPE nor change the program's own
// handling of that signal; a SIGPIPE another process sends while an opening waits for its
// answer reaches the program as it was sent: its handler, or a thread of its own that takes
// it, whichever thread the start runs on. Where nothing listens, or the server answers the
// set-up with a refusal, the start ends soon with the lines of a start without a display. The
// program's own connection, by which the wait tells a server starting over, carries the
// display's cookie and is kept through the next opening. A display that gave no opening
// through a whole wait is tried once per opening after that, until an opening succeeds. The
// dropping, closing, holding and refusing servers are fakes of the test's (fake_x_server.h)
// that the program's X connections are sent to for a while (refused_x_connection.h); the real
// server behind them is a private Xvfb. The program runs as a player starts it, in a child.
// Skipped only when Xvfb is not installed, and then failed in a CI run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
// <chrono> itself cannot be compiled with the CP932 execution character set (it holds a micro
// sign); <future> brings the duration types the wait needs.
#include <future>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/include/vomur.h"
#include "platform/testing/audio_testing.h"
#include "platform/testing/display_testing.h"
#include "tests/core/fake_x_server.h"
#include "tests/core/player_start.h"
#include "tests/core/refused_x_connection.h"
#include "tests/support/child_under_x.h"
#include "tests/support/loopback_peer.h"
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
// The status a start that found no display ends with, as the game ends then.
constexpr int kNoDisplayStatus = 255;

// How the start's X openings are met.
struct Openings {
    std::string fake_path;  // empty: none go to the fake
    int fake_ms = 0;        // for this long from the first (-1: throughout)
    XSocketsTaken taken = XSocketsTaken::kBoth;
    XWritesMade writes = XWritesMade::kAsTheyCome;
};

// How the program is started beside its openings.
struct StartSettings {
    Openings openings;
    const char* driver = nullptr;  // SDL_VIDEODRIVER, or null for none
    // XDG_RUNTIME_DIR, or empty for none (a list naming Wayland's driver needs one, empty, for
    // the Wayland library to look in without a word).
    std::string runtime;
    std::string err_name = "stderr";  // the file of the start's standard error, in the folder
    // The folder of the running copies' locks, for starts side by side; empty: the folders'.
    std::string locks;
    // Run in the child before the start, and after it: what that gives ends the report.
    std::function<void()> before;
    std::function<std::string()> after;
    // True: the start (the question, the engine's start and end, and `after`) runs on a
    // thread the child makes for it after `before`, not on the child's main thread.
    bool on_another_thread = false;
};

// What one start gave.
struct StartResult {
    bool question_shown = false;
    std::string started;  // "u" (0) or "x" (-1)
    int sent_to_fake = 0;
    std::int64_t elapsed_ms = -1;  // from the question to the start's end
    std::string after;             // what StartSettings::after gave
    std::string standard_error;
    int status = -1;
};

// A start on `display`, running in a child: the question, then the engine started in a
// window; the child ends with 0 when the engine started and ended, and as the game does
// (kNoDisplayStatus) when it did not start.
class RunningStart {
public:
    RunningStart(const std::string& display, const StartFolders& folders, const StartSettings& settings)
        : err_path_((folders.dir.path() / settings.err_name).string()), folders_(folders), settings_(settings) {
        if (!up_.made()) return;
        engine_ = std::make_unique<ChildProcess>(
            [&] {
                if (!SetUpAsAPlayer(err_path_, folders.empty)) return 2;
                if (settings.driver != nullptr) setenv("SDL_VIDEODRIVER", settings.driver, 1);
                if (!settings.runtime.empty()) setenv("XDG_RUNTIME_DIR", settings.runtime.c_str(), 1);
                const ManualAudio audio;  // a sound device, so that nothing is said about sound
                std::unique_ptr<InstanceLockFolder> own_locks;
                if (!settings.locks.empty()) own_locks = std::make_unique<InstanceLockFolder>(settings.locks);
                RefuseXOpening(0);
                const Openings& openings = settings.openings;
                if (!openings.fake_path.empty()) {
                    SendXOpeningsTo(openings.fake_path, openings.fake_ms, openings.taken, openings.writes);
                }
                if (settings.before) settings.before();
                const auto start = [&] {
                    ApiSetLogFileOutput(0);
                    ApiSetWindowTitleText(kTitle);
                    const std::int64_t begun = loopback::MonotonicMs();
                    ApiShowMessageBox(kQuestion, kCaption, 4 /* Yes and No */);
                    ApiChangeWindowMode(1);
                    const int started = ApiInitializeLibrary();
                    const std::int64_t elapsed = loopback::MonotonicMs() - begun;
                    const std::string after = settings.after ? settings.after() : "";
                    const std::string report = std::string(started == 0 ? "u " : "x ") +
                                               std::to_string(XOpeningsSent()) + " " + std::to_string(elapsed) + " " +
                                               after + "\n";
                    if (write(up_.write_end(), report.data(), report.size()) != static_cast<ssize_t>(report.size())) {
                        return 3;
                    }
                    if (started != 0) return kNoDisplayStatus;
                    return ApiTerminateLibrary() == 0 ? 0 : 4;
                };
                if (!settings.on_another_thread) return start();
                int status = 0;  // the start's
                std::thread([&] { status = start(); }).join();
                return status;
            },
            ChildOptions{display});
        up_.CloseWriteEnd();
    }

    // Waits for the start's end; with `server`, answers the question box there (Escape)
    // while it shows.
    StartResult Finish(const XServer* server = nullptr) {
        StartResult result;
        if (engine_ == nullptr) return result;
        if (server != nullptr) {
            const XConnection x(server->display());
            if (x.get() == nullptr) return result;
            result.question_shown = AnswerQuestionUntilReported(x.get(), kCaption, up_.read_end());
        }
        std::istringstream report(ReadLine(up_.read_end()));
        report >> result.started >> result.sent_to_fake >> result.elapsed_ms;
        std::getline(report >> std::ws, result.after);
        engine_->WaitFor(&result.status);
        result.standard_error = folders_.dir.ReadFile(settings_.err_name);
        return result;
    }

    // The child's process id; -1 without one.
    pid_t pid() const { return engine_ != nullptr ? engine_->pid() : -1; }

private:
    std::string err_path_;
    const StartFolders& folders_;
    StartSettings settings_;
    Pipe up_;
    std::unique_ptr<ChildProcess> engine_;
};

// One start on `display`, to its end.
StartResult Start(const std::string& display, const XServer* server, const StartFolders& folders,
                  const StartSettings& settings) {
    RunningStart start(display, folders, settings);
    return start.Finish(server);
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

// SIGPIPE as the program may have set it up for its own pipes before the start: the first
// three by SetUpPipeSignal, the others by a PipeSignalTakerThread.
enum class PipeSignal {
    kHandled,
    kBlockedAndPending,
    kIgnored,
    kBlockedAndWaitedForByAThread,
    kBlockedAndTakenByAThreadAfterTheStart
};

volatile sig_atomic_t g_pipe_signals = 0;
void CountPipeSignal(int) { g_pipe_signals = g_pipe_signals + 1; }

void SetUpPipeSignal(PipeSignal setting) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = setting == PipeSignal::kIgnored ? SIG_IGN : CountPipeSignal;
    sigaction(SIGPIPE, &action, nullptr);
    if (setting == PipeSignal::kBlockedAndPending) {
        sigset_t pipe_only;
        sigemptyset(&pipe_only);
        sigaddset(&pipe_only, SIGPIPE);
        sigprocmask(SIG_BLOCK, &pipe_only, nullptr);
        raise(SIGPIPE);
    }
}

// SIGPIPE as the program finds it after the start: its handler ("counted", "ignored" or
// "other"), whether it is blocked and pending, the signals the handler took meanwhile, and
// those it takes for a write to a pipe whose reader has gone (a pending one taken first).
std::string PipeSignalFound() {
    struct sigaction action {};
    sigaction(SIGPIPE, nullptr, &action);
    const char* handler = action.sa_handler == CountPipeSignal ? "counted"
                          : action.sa_handler == SIG_IGN       ? "ignored"
                                                               : "other";
    sigset_t blocked;
    sigset_t pending;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    sigpending(&pending);
    const int during_start = g_pipe_signals;
    std::string found = std::string(handler) + " blocked " + std::to_string(sigismember(&blocked, SIGPIPE)) +
                        " pending " + std::to_string(sigismember(&pending, SIGPIPE)) + " caught " +
                        std::to_string(during_start);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
    Pipe own;
    own.CloseReadEnd();
    const char byte = 0;
    const bool written = write(own.write_end(), &byte, 1) == 1;
    return found + " then " + std::to_string(g_pipe_signals - during_start) + (written ? " written" : " failed");
}

// A program that blocks SIGPIPE on every thread (its disposition left as it was) and takes it
// on a thread of its own with sigtimedwait, made before the start: the thread waits for the
// signal through the start (up to the test's limit), or takes what is pending for it once the
// start has returned (busy with other work while the openings wait, as a thread that takes
// its signals between other work is). A signal sent to the program during the start is
// pending for it, or taken, by the time the start returns: what is pending then is taken
// without a wait.
class PipeSignalTakerThread {
public:
    explicit PipeSignalTakerThread(bool waits_through_the_start) : waits_through_the_start_(waits_through_the_start) {}

    // In the child, before the start.
    void Start() {
        sigprocmask(SIG_BLOCK, &PipeOnly(), nullptr);
        std::future<void> start_returned = start_returned_.get_future();
        thread_ = std::thread([this, start_returned = std::move(start_returned)] {
            std::int64_t wait_ms = 0;
            if (waits_through_the_start_) {
                wait_ms = TestWaitMs();
            } else {
                start_returned.wait_for(std::chrono::milliseconds(TestWaitMs()));
            }
            taken_by_thread_ = TakeAll(wait_ms);
        });
    }

    // In the child, after the start: the SIGPIPEs the program's thread took, whether SIGPIPE
    // is blocked on the calling thread, and the SIGPIPEs left for it (its own or the
    // program's, which it takes then).
    std::string Taken() {
        if (!waits_through_the_start_) start_returned_.set_value();
        thread_.join();
        sigset_t blocked;
        sigprocmask(SIG_BLOCK, nullptr, &blocked);
        return "thread " + taken_by_thread_ + "; blocked " + std::to_string(sigismember(&blocked, SIGPIPE)) +
               "; left " + TakeAll(0);
    }

private:
    static const sigset_t& PipeOnly() {
        static const sigset_t pipe_only = [] {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGPIPE);
            return set;
        }();
        return pipe_only;
    }

    // Takes SIGPIPE, waiting up to `wait_ms` for the first and not at all for the others: how
    // many it took, and the first one's sender ("the test", "itself" or "another"), its code
    // and whether its user is the program's.
    static std::string TakeAll(std::int64_t wait_ms) {
        int taken = 0;
        siginfo_t first{};
        for (;;) {
            const timespec deadline{static_cast<time_t>(wait_ms / 1000), static_cast<long>(wait_ms % 1000) * 1000000};
            siginfo_t info{};
            if (sigtimedwait(&PipeOnly(), &info, &deadline) == SIGPIPE) {
                if (taken++ == 0) first = info;
                wait_ms = 0;
            } else if (errno != EINTR) {
                break;
            }
        }
        std::string found = std::to_string(taken);
        if (taken == 0) return found;
        const char* sender = first.si_pid == getppid() ? "the test" : first.si_pid == getpid() ? "itself" : "another";
        return found + " from " + sender + " code " + std::to_string(first.si_code) + " uid " +
               (first.si_uid == getuid() ? "same" : "other");
    }

    const bool waits_through_the_start_;
    std::promise<void> start_returned_;
    std::thread thread_;
    std::string taken_by_thread_;
};

}  // namespace

// The openings meet a server that drops them, for a while from the first, on the display's
// two sockets, or on one of them while nothing listens on the other (the client library
// reaches the display on either); and with SDL_VIDEODRIVER naming X11's driver in capitals
// or after Wayland's (where no compositor runs), as SDL takes it.
TEST(DisplayWait, AServerThatDropsEveryConnectionForSecondsFromTheStartIsWaitedForAndTheStartShowsItsQuestion) {
    if (!ProgramExists("Xvfb")) return NoXvfb();
    const StartFolders folders;
    XServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const std::string runtime = EmptyRuntimeFolder(folders.dir.path());
    const std::string fake_path = (folders.dir.path() / "drops").string();
    const FakeXServer dropping(fake_path, FakeXServerAnswer::kDrops);
    ASSERT_TRUE(dropping.listening());
    struct Case {
        const char* name;
        int dropped_ms;
        XSocketsTaken taken;
        const char* driver;
    };
    const Case cases[] = {
        {"both sockets", 500, XSocketsTaken::kBoth, nullptr},
        {"both sockets", 1500, XSocketsTaken::kBoth, nullptr},
        {"both sockets", 3000, XSocketsTaken::kBoth, nullptr},
        {"the abstract socket only", 1500, XSocketsTaken::kAbstractOnly, nullptr},
        {"the file socket only", 1500, XSocketsTaken::kFileOnly, nullptr},
        {"both sockets, SDL_VIDEODRIVER=X11", 1500, XSocketsTaken::kBoth, "X11"},
        {"both sockets, SDL_VIDEODRIVER=wayland,x11", 1500, XSocketsTaken::kBoth, "wayland,x11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", connections dropped for " + std::to_string(c.dropped_ms) + " ms");
        StartSettings settings;
        settings.openings = Openings{fake_path, c.dropped_ms, c.taken};
        settings.driver = c.driver;
        settings.runtime = c.driver != nullptr ? runtime : "";
        const StartResult start = Start(server.display(), &server, folders, settings);
        ASSERT_TRUE(WIFEXITED(start.status)) << start.status;
        EXPECT_EQ(WEXITSTATUS(start.status), 0);
        EXPECT_TRUE(start.question_shown);
        EXPECT_EQ(start.started, "u");
        EXPECT_GT(start.sent_to_fake, 0);
        EXPECT_EQ(start.standard_error, "");
        std::cout << c.name << ", " << c.dropped_ms << " ms dropped: question shown " << start.question_shown
                  << ", start " << (start.started == "u" ? 0 : -1) << ", " << start.elapsed_ms << " ms" << std::endl;
    }
}

// The display's socket takes each connection and closes it unread, as a server starting
// over may, and the client library's writes wait for that close: each write of a
// connection's set-up meets the closed end (as one does now and then where the server
// closes it just before the write). Twenty starts, five at a time, with SDL_VIDEODRIVER
// unset (the probe's openings: the question box and the video ask the probe) and naming
// X11's driver (then the video's own opening too, made by SDL): each waits out the long
// wait, then says it has no display and ends with 255, none killed by SIGPIPE.
TEST(DisplayWait, AServerThatClosesEveryConnectionIsWaitedForAndNoStartEndsBySigpipe) {
    const StartFolders folders;
    const std::string display = UnansweredDisplay();
    ASSERT_FALSE(display.empty()) << "no free display number";
    const std::string runtime = EmptyRuntimeFolder(folders.dir.path());
    const std::string fake_path = (folders.dir.path() / "closes").string();
    const FakeXServer closing(fake_path, FakeXServerAnswer::kClosesUnread);
    ASSERT_TRUE(closing.listening());
    constexpr int kStarts = 20;
    constexpr int kAtOnce = 5;
    const char* const drivers[] = {nullptr, "x11", "X11", "wayland,x11"};
    for (int first = 0; first < kStarts; first += kAtOnce) {
        std::vector<std::unique_ptr<RunningStart>> running;
        for (int i = first; i < first + kAtOnce; ++i) {
            StartSettings settings;
            settings.openings = Openings{fake_path, -1, XSocketsTaken::kBoth, XWritesMade::kAfterTheServerClosed};
            settings.driver = drivers[i % std::size(drivers)];
            settings.runtime = runtime;
            settings.err_name = "stderr" + std::to_string(i);
            settings.locks = (folders.dir.path() / ("locks" + std::to_string(i))).string();
            std::filesystem::create_directory(settings.locks);
            running.push_back(std::make_unique<RunningStart>(display, folders, settings));
        }
        for (int i = first; i < first + kAtOnce; ++i) {
            const char* driver = drivers[i % std::size(drivers)];
            SCOPED_TRACE("start " + std::to_string(i) + ", SDL_VIDEODRIVER " + (driver != nullptr ? driver : "unset"));
            const StartResult start = running[i - first]->Finish();
            ASSERT_TRUE(WIFEXITED(start.status))
                << "status " << start.status
                << (WIFSIGNALED(start.status) ? ", ended by signal " + std::to_string(WTERMSIG(start.status)) : "");
            EXPECT_EQ(WEXITSTATUS(start.status), kNoDisplayStatus);
            EXPECT_EQ(start.started, "x");
            EXPECT_EQ(start.standard_error, NoDisplayLines(display));
            EXPECT_GE(start.elapsed_ms, kEndedWithoutTheLongWaitMs);
            EXPECT_GT(start.sent_to_fake, 0);
        }
    }
}

// The program set SIGPIPE up for its own pipes before a start on the closing display: with a
// handler of its own, blocked with one pending, or ignored. After the start, which ended
// without a display, it finds its handler and its mask as they were, the pending signal still
// pending, and its handler called for none of the openings' closed connections; a write to a
// pipe nobody reads raises the signal for it as before (after the pending one, taken first).
// And a SIGPIPE that another process (the test) sends while an opening waits, on a server
// that holds the connection unanswered, reaches the program as the test sent it, once: its
// handler; or, where SIGPIPE is blocked on every thread, a thread of the program's that takes
// it with sigtimedwait, waiting through the start or once the start has returned, with the
// start on the main thread or on another, and with the openings' writes meeting their closed
// connections after it came: as sent (a kill: SI_USER, 0), the test named as the sender, and
// none of the writes' own. One the test sends to the thread of the start (tgkill) is that
// thread's, and left for it (the C library tells it as SI_USER, as it tells every tgkill).
TEST(DisplayWait, AStartOnAClosingServerLeavesTheProgramsOwnSigpipeHandlingAsItWas) {
    const StartFolders folders;
    const std::string display = UnansweredDisplay();
    ASSERT_FALSE(display.empty()) << "no free display number";
    const std::string closing_path = (folders.dir.path() / "closes").string();
    const FakeXServer closing(closing_path, FakeXServerAnswer::kClosesUnread);
    ASSERT_TRUE(closing.listening());
    // Whether the test sends a SIGPIPE while the start's first opening waits (the openings
    // go to a holding server then, not the closing one), and to whom.
    enum class Sent { kNone, kToTheProgram, kToTheMainThread };
    struct Case {
        const char* name;
        PipeSignal setting;
        Sent sent;
        XWritesMade writes;
        bool on_another_thread;
        const char* found;
    };
    const Case cases[] = {
        {"handled", PipeSignal::kHandled, Sent::kNone, XWritesMade::kAfterTheServerClosed, false,
         "counted blocked 0 pending 0 caught 0 then 1 failed"},
        {"blocked with one pending", PipeSignal::kBlockedAndPending, Sent::kNone, XWritesMade::kAfterTheServerClosed,
         false, "counted blocked 1 pending 1 caught 0 then 2 failed"},
        {"ignored", PipeSignal::kIgnored, Sent::kNone, XWritesMade::kAfterTheServerClosed, false,
         "ignored blocked 0 pending 0 caught 0 then 0 failed"},
        {"handled, one sent by another process during an opening", PipeSignal::kHandled, Sent::kToTheProgram,
         XWritesMade::kAsTheyCome, false, "counted blocked 0 pending 0 caught 1 then 1 failed"},
        {"blocked on every thread and waited for by a thread of its own through the start, one sent by another "
         "process during an opening",
         PipeSignal::kBlockedAndWaitedForByAThread, Sent::kToTheProgram, XWritesMade::kAsTheyCome, false,
         "thread 1 from the test code 0 uid same; blocked 1; left 0"},
        {"blocked on every thread and taken by a thread of its own after the start, one sent by another process "
         "during an opening",
         PipeSignal::kBlockedAndTakenByAThreadAfterTheStart, Sent::kToTheProgram, XWritesMade::kAsTheyCome, false,
         "thread 1 from the test code 0 uid same; blocked 1; left 0"},
        {"blocked on every thread and taken by a thread of its own after a start on another thread, one sent by "
         "another process during an opening",
         PipeSignal::kBlockedAndTakenByAThreadAfterTheStart, Sent::kToTheProgram, XWritesMade::kAsTheyCome, true,
         "thread 1 from the test code 0 uid same; blocked 1; left 0"},
        {"blocked on every thread and taken by a thread of its own after the start, one sent by another process "
         "to the start's thread during an opening",
         PipeSignal::kBlockedAndTakenByAThreadAfterTheStart, Sent::kToTheMainThread, XWritesMade::kAsTheyCome, false,
         "thread 0; blocked 1; left 1 from the test code 0 uid same"},
        {"blocked on every thread and taken by a thread of its own after the start, one sent by another process "
         "during an opening, the openings' writes meeting their closed connections",
         PipeSignal::kBlockedAndTakenByAThreadAfterTheStart, Sent::kToTheProgram, XWritesMade::kAfterTheServerClosed,
         false, "thread 1 from the test code 0 uid same; blocked 1; left 0"},
    };
    std::vector<std::unique_ptr<FakeXServer>> holding;
    std::vector<std::unique_ptr<RunningStart>> running;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        StartSettings settings;
        if (c.sent != Sent::kNone) {
            const std::string holding_path = (folders.dir.path() / ("holds" + std::to_string(i))).string();
            holding.push_back(std::make_unique<FakeXServer>(holding_path, FakeXServerAnswer::kHoldsUntilLetGo));
            ASSERT_TRUE(holding.back()->listening()) << c.name;
            settings.openings = Openings{holding_path, -1, XSocketsTaken::kBoth, c.writes};
        } else {
            holding.push_back(nullptr);
            settings.openings = Openings{closing_path, -1, XSocketsTaken::kBoth, c.writes};
        }
        settings.driver = "x11";
        settings.err_name = "stderr" + std::to_string(i);
        settings.locks = (folders.dir.path() / ("locks" + std::to_string(i))).string();
        std::filesystem::create_directory(settings.locks);
        settings.on_another_thread = c.on_another_thread;
        if (c.setting == PipeSignal::kBlockedAndWaitedForByAThread ||
            c.setting == PipeSignal::kBlockedAndTakenByAThreadAfterTheStart) {
            const auto taker =
                std::make_shared<PipeSignalTakerThread>(c.setting == PipeSignal::kBlockedAndWaitedForByAThread);
            settings.before = [taker] { taker->Start(); };
            settings.after = [taker] { return taker->Taken(); };
        } else {
            settings.before = [setting = c.setting] { SetUpPipeSignal(setting); };
            settings.after = PipeSignalFound;
        }
        running.push_back(std::make_unique<RunningStart>(display, folders, settings));
    }
    // The start's first connection is its first opening's, which waits then for the server's
    // answer: the signal is sent while it waits, and the server lets go of it once it is sent.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (holding[i] == nullptr) continue;
        ASSERT_TRUE(holding[i]->WaitForConnection()) << cases[i].name;
        const pid_t pid = running[i]->pid();
        if (cases[i].sent == Sent::kToTheMainThread) {
            ASSERT_EQ(syscall(SYS_tgkill, pid, pid, SIGPIPE), 0) << cases[i].name;
        } else {
            ASSERT_EQ(kill(pid, SIGPIPE), 0) << cases[i].name;
        }
        holding[i]->LetGo();
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const StartResult start = running[i]->Finish();
        ASSERT_TRUE(WIFEXITED(start.status)) << start.status;
        EXPECT_EQ(WEXITSTATUS(start.status), kNoDisplayStatus);
        EXPECT_EQ(start.started, "x");
        EXPECT_EQ(start.after, cases[i].found);
        EXPECT_EQ(start.standard_error, NoDisplayLines(display));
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
        StartSettings settings;
        settings.openings = c.openings;
        const StartResult start = Start(c.display, nullptr, folders, settings);
        ASSERT_TRUE(WIFEXITED(start.status)) << start.status;
        EXPECT_EQ(WEXITSTATUS(start.status), kNoDisplayStatus);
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

// In front of the real server, a fake that starts over whenever its last client leaves and
// wants the display's cookie (from the X authority file the program is given): it drops the
// probe's first opening; the program's own connection, whose set-up carries the cookie, it
// admits, and as that connection is kept, the server has a client when the probe opens the
// display again, and admits that opening too: the probe answers after three connections.
TEST(DisplayWait, TheProgramsOwnConnectionCarriesTheCookieAndIsKeptThroughTheNextOpening) {
    if (!ProgramExists("Xvfb")) return NoXvfb();
    const ScopedTempDir dir;
    XServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const std::string number = server.display().substr(1);
    const std::string cookie = "vomur-cookie-16b";
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    // The X authority file: one entry, the local family (256), this host, the display's
    // number, MIT-MAGIC-COOKIE-1 and the cookie; each field after the family with its length
    // before it, high byte first.
    const auto field = [](const std::string& bytes) {
        return std::string{static_cast<char>(bytes.size() >> 8), static_cast<char>(bytes.size() & 0xff)} + bytes;
    };
    dir.WriteFile("Xauthority", std::string{'\x01', '\x00'} + field(host) + field(number) +
                                    field("MIT-MAGIC-COOKIE-1") + field(cookie));
    const std::string authority = (dir.path() / "Xauthority").string();
    const std::string fake_path = (dir.path() / "starts-over").string();
    StartingOverXServer starting_over(fake_path, "/tmp/.X11-unix/X" + number, cookie);
    ASSERT_TRUE(starting_over.listening());
    Pipe up;
    ASSERT_TRUE(up.made());
    const int status = RunInChild(
        [&] {
            unsetenv("WAYLAND_DISPLAY");
            setenv("XAUTHORITY", authority.c_str(), 1);
            RefuseXOpening(0);
            SendXOpeningsTo(fake_path, -1);
            const bool answered = DisplayAnswersForTesting();
            const std::string answer = std::string(answered ? "answered " : "not ") + std::to_string(XOpeningsSent()) + "\n";
            return write(up.write_end(), answer.data(), answer.size()) == static_cast<ssize_t>(answer.size()) ? 0 : 3;
        },
        ChildOptions{server.display()});
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    up.CloseWriteEnd();
    EXPECT_EQ(ReadLine(up.read_end()), "answered 3");
    EXPECT_EQ(starting_over.Taken(), "daa");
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
