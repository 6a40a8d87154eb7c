// The engine's CP932 text on the terminal: converted to the character set of the locale the
// environment names (never the process's own locale), with '?' for what does not convert and
// the rest of the line kept; and the converting standard output that the program installs,
// whose errors, freopen and fclose answer as a program's without the engine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/console_text.h"
#include "tests/platform/stray_lead_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_limit.h"

namespace {

using platform_test::Utf8;

// Sets LC_ALL for the guard's life and puts it back after.
class LocaleEnvironment {
public:
    explicit LocaleEnvironment(const char* value) {
        if (const char* old = std::getenv("LC_ALL")) {
            had_ = true;
            old_ = old;
        }
        setenv("LC_ALL", value, 1);
    }
    ~LocaleEnvironment() {
        if (had_) {
            setenv("LC_ALL", old_.c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

struct PipedRun {
    std::string out;  // all the program wrote to its standard output
    int status = -1;  // as waitpid gives it
};

// Runs the program under LC_ALL=`locale` with its standard output on a pipe, read to its end.
PipedRun RunWithStandardOutputOnAPipe(const char* program, const char* locale, const char* argument = nullptr) {
    PipedRun run;
    int out[2];
    if (pipe(out) != 0) return run;
    const pid_t child = fork();
    if (child == 0) {
        alarm(TestWaitSeconds());  // kept through exec
        setenv("LC_ALL", locale, 1);
        if (dup2(out[1], STDOUT_FILENO) < 0) std::_Exit(126);
        close(out[0]);
        close(out[1]);
        execl(program, program, argument, static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    close(out[1]);
    char buffer[4096];
    for (;;) {
        pollfd wait_out{out[0], POLLIN, 0};
        if (poll(&wait_out, 1, TestWaitMs()) != 1) break;
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        run.out.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    if (child > 0 && waitpid(child, &run.status, 0) != child) run.status = -1;
    return run;
}

// A descriptor closed when the object goes.
class OwnedFd {
public:
    explicit OwnedFd(int fd = -1) : fd_(fd) {}
    ~OwnedFd() { Reset(); }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int get() const { return fd_; }
    void Reset(int fd = -1) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Where the output case program finds its standard output.
enum class Output {
    kDevFull,          // every write fails with ENOSPC
    kClosedPipe,       // a pipe whose reader is gone, SIGPIPE ignored: EPIPE
    kFullPipe,         // a non-blocking pipe filled to the brim: EAGAIN
    kPipe,             // a pipe read to its end
    kInterruptedPipe,  // a pipe of one page: once a write has filled it, SIGUSR1 interrupts
                       // that write, then the pipe is read to its end
};
constexpr const char* kOutputNames[] = {"/dev/full", "closed pipe", "full pipe", "pipe", "interrupted pipe"};

struct OutputCaseRun {
    std::string out;     // what came through the pipe
    std::string report;  // what the program told on standard error
    int status = -1;     // as waitpid gives it
    int filled = -1;     // the interrupted pipe: the bytes in it when the signal was sent
};

// Appends what one read of `fd` gives; false at its end (or when nothing came in time).
bool ReadSome(int fd, std::string& into) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, TestWaitMs()) != 1) return false;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
}

// Reads both pipes (a -1 is left out) until their ends, whichever the program writes first.
void ReadBothToTheEnd(int out_fd, int err_fd, OutputCaseRun& run) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* into[2] = {&run.out, &run.report};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (poll(fds, 2, TestWaitMs()) <= 0) return;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                fds[i].fd = -1;
            } else {
                into[i]->append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
}

// Runs the output case program's case `what` (with `path` as its file) under LC_ALL=`locale`,
// its standard output as `output` says and its standard error on a pipe.
OutputCaseRun RunOutputCase(const char* program, const char* what, Output output, const std::string& path,
                            const char* locale = "C.UTF-8") {
    OutputCaseRun run;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return run;
    const OwnedFd err_read(fds[0]);
    OwnedFd err_write(fds[1]);
    OwnedFd out_read;
    OwnedFd out_write;
    if (output == Output::kDevFull) {
        out_write.Reset(open("/dev/full", O_WRONLY | O_CLOEXEC));
    } else if (pipe2(fds, O_CLOEXEC) == 0) {
        out_read.Reset(fds[0]);
        out_write.Reset(fds[1]);
    }
    if (out_write.get() < 0) return run;
    if (output == Output::kClosedPipe) out_read.Reset();
    if (output == Output::kFullPipe) {
        fcntl(out_write.get(), F_SETFL, O_NONBLOCK);
        const std::string block(4096, '-');
        while (write(out_write.get(), block.data(), block.size()) > 0) {
        }
        while (write(out_write.get(), "-", 1) > 0) {
        }
    }
    if (output == Output::kInterruptedPipe && fcntl(out_write.get(), F_SETPIPE_SZ, 4096) != 4096) return run;
    const pid_t child = fork();
    if (child == 0) {
        alarm(TestWaitSeconds());  // kept through exec
        setenv("LC_ALL", locale, 1);
        // Freed memory is filled, so that a stream used after it was freed shows (a sanitized
        // build does not check the C library's own reads).
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":max_free_fill_size=4096").c_str(), 1);
        signal(SIGPIPE, SIG_IGN);
        if (dup2(out_write.get(), STDOUT_FILENO) < 0 || dup2(err_write.get(), STDERR_FILENO) < 0) std::_Exit(126);
        execl(program, program, what, path.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    out_write.Reset();
    err_write.Reset();
    if (child < 0) return run;
    if (output == Output::kInterruptedPipe) {
        // The program's one write of 10,000 bytes holds the pipe's lock until the pipe is
        // full and it waits: what FIONREAD counts then is a page, and the write is under way.
        pollfd ready{out_read.get(), POLLIN, 0};
        if (poll(&ready, 1, TestWaitMs()) == 1) ioctl(out_read.get(), FIONREAD, &run.filled);
        kill(child, SIGUSR1);
        while (run.report.find('!') == std::string::npos && ReadSome(err_read.get(), run.report)) {
        }
    }
    ReadBothToTheEnd(output == Output::kFullPipe ? -1 : out_read.get(), err_read.get(), run);
    if (waitpid(child, &run.status, 0) != child) run.status = -1;
    return run;
}

}  // namespace

TEST(ConsoleText, ConvertsToTheCharacterSetOfTheLocaleInTheEnvironment) {
    struct Case {
        const char* locale;
        std::string cp932;  // this file is compiled to CP932
        std::string shown;
    };
    const Case cases[] = {
        {"C.UTF-8", "ファイルオープンエラー\n", Utf8(u8"ファイルオープンエラー\n")},
        {"C.UTF-8", "ab\x83", "ab?"},                  // a lead byte without its trail byte
        {"C.UTF-8", "a\xFD" "b\n", "a?b\n"},           // a byte that is no CP932 character
        {"C.UTF-8", "\x81\x60~", Utf8(u8"～~")},
        {"C", "ファイルオープンエラー\n", "???????????\n"},  // ASCII has none of them
        {"C", "score 10 ｱ!\n", "score 10 ?!\n"},
        {"xx_NOWHERE.UTF-8", "ソ=1\n", "?=1\n"},          // no such locale: the C locale's ASCII
    };
    for (const Case& c : cases) {
        const LocaleEnvironment locale(c.locale);
        EXPECT_EQ(Cp932ToConsoleText(c.cp932.data(), c.cp932.size()), c.shown) << c.locale << " " << c.shown;
    }
    // The process's own locale is left as the C library started it, and so is the thread's.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), LC_GLOBAL_LOCALE);
    // A thread that uses a locale of its own has it back after a conversion.
    const locale_t own = newlocale(LC_ALL_MASK, "POSIX", static_cast<locale_t>(nullptr));
    ASSERT_NE(own, static_cast<locale_t>(nullptr));
    uselocale(own);
    {
        const LocaleEnvironment locale("C.UTF-8");
        EXPECT_EQ(Cp932ToConsoleText("ゲーム", 6), Utf8(u8"ゲーム"));
    }
    EXPECT_EQ(uselocale(LC_GLOBAL_LOCALE), own);
    freelocale(own);
}

// A lead byte that iconv refuses costs one '?' and nothing more.
TEST(ConsoleText, ALeadByteWithoutATrailByteLosesOnlyItself) {
    const LocaleEnvironment locale("C.UTF-8");
    for (const platform_test::StrayLeadByteCase& c : platform_test::kStrayLeadByteCases) {
        EXPECT_EQ(Cp932ToConsoleText(c.cp932.data(), c.cp932.size()), c.utf8) << c.utf8;
    }
}

// More text than one conversion step holds comes back whole.
TEST(ConsoleText, TextLongerThanOneConversionStepComesBackWhole) {
    const LocaleEnvironment locale("C.UTF-8");
    std::string ascii;
    for (int i = 0; i < 600; ++i) ascii += static_cast<char>('!' + i % 90);
    EXPECT_EQ(Cp932ToConsoleText(ascii.data(), ascii.size()), ascii);
    std::string katakana;
    std::string katakana_utf8;
    for (int i = 0; i < 200; ++i) {
        katakana += "ア";
        katakana_utf8 += Utf8(u8"ア");
    }
    ASSERT_EQ(katakana.size(), 400u);
    EXPECT_EQ(Cp932ToConsoleText(katakana.data(), katakana.size()), katakana_utf8);
}

TEST(ConsoleText, TheInstalledStandardOutputConvertsACharacterSplitAcrossWrites) {
    ScopedTempDir dir;
    const std::string path = (dir.path() / "stdout").string();
    const pid_t child = fork();
    if (child == 0) {
        alarm(TestWaitSeconds());
        setenv("LC_ALL", "C.UTF-8", 1);
        std::fflush(stdout);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || dup2(fileno(file), STDOUT_FILENO) < 0) std::_Exit(2);
        if (!InstallConsoleStandardOutput()) std::_Exit(3);
        // "ソフト" with its last character's lead byte in one write and trail byte in the next.
        std::fputs("\x83\x5C\x83\x74\x83", stdout);
        std::fflush(stdout);
        std::fputs("\x67!\n", stdout);
        std::printf("%d\x83", 7);  // a lead byte left when the stream closes
        std::fclose(stdout);
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.ReadFile("stdout"), Utf8(u8"ソフト!\n7?"));
}

// A program that links the engine writes CP932 by turns through the C functions and std::cout
// (with std::endl and without, one character split between the two, the last line left to the
// exit): through a pipe, every line comes out converted and in the order written.
TEST(ConsoleText, AProgramsCAndCppStandardOutputComesOutConvertedAndInOrder) {
    struct Case {
        const char* locale;
        std::string out;
    };
    const Case cases[] = {
        {"C.UTF-8", Utf8(u8"1 printf ゲーム\n2 cout endl ファイル\n3 puts スコア\n4 cout ソフト\n"
                         u8"5 fputs ランキング\n6 cout 42 表\n7 fwrite 能\n8 split ソ\n9 printf 終\n"
                         u8"10 cout at exit")},
        {"C", "1 printf ???\n2 cout endl ????\n3 puts ???\n4 cout ???\n5 fputs ?????\n6 cout 42 ?\n"
              "7 fwrite ?\n8 split ?\n9 printf ?\n10 cout at exit"},
    };
    for (const Case& c : cases) {
        const PipedRun run = RunWithStandardOutputOnAPipe(VOMUR_CONSOLE_PROGRAM, c.locale);
        ASSERT_TRUE(WIFEXITED(run.status)) << c.locale << " status " << run.status;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << c.locale;
        EXPECT_EQ(run.out, c.out) << c.locale;
    }
}

// After sync_with_stdio(false) std::cout writes to the descriptor of stdout itself: its text
// comes out unconverted (the CP932 bytes of this file's literals), but it comes out, and stdout answers with descriptor 1.
TEST(ConsoleText, CppOutputUnsyncedFromTheCLibraryStillReachesTheOutputUnconverted) {
    const PipedRun run = RunWithStandardOutputOnAPipe(VOMUR_CONSOLE_PROGRAM, "C.UTF-8", "unsynced");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.out, Utf8(u8"1 printf ゲーム fileno 1\n") + "2 cout endl ファイル\n3 cout at exit");
}

// What a program does with its standard output answers the same built on the engine (linked
// dynamically, or statically, under C.UTF-8) as built without it: write errors (a full device, a pipe whose reader is gone, a full
// non-blocking pipe) reach printf, fflush, ferror, errno and std::cout as the C library
// reports them, and what a failed write was given is gone (a lead byte held back from it
// too); a write cut short by a signal is carried on; freopen sends what the stream holds to
// the old output and what follows to the file (converted on the engine), and clears the
// error flag, or fails and leaves no descriptor; a file reopened for reading refuses writes
// at once, one reopened to append keeps its text, and a reopened stream buffers as a newly
// opened one; fclose leaves a closed stream that refuses writes. No case crashes, and each
// ends with status 0.
TEST(ConsoleText, StandardOutputAnswersAsInAProgramWithoutTheEngine) {
    const std::string written = "printf line\n" + std::string(5000, 'x') + "\ncout line\ncout flushed";
    std::string block;
    for (int i = 0; i < 10000; ++i) block += static_cast<char>('a' + i % 26);
    struct Case {
        const char* what;
        Output output;
        std::string report;  // what the program tells on standard error
        std::string out;     // what comes through the pipe
        std::string file;    // the file of a freopen case, built without the engine (its CP932 bytes)
        std::string converted_file;  // and on the engine
        const char* file_name = "reopened";  // where freopen opens it, in a fresh folder
        const char* converted_out = nullptr;  // what comes through the pipe on the engine, if not `out`
        const char* held = nullptr;           // what the file holds before the program runs, if it is there
    };
    const Case cases[] = {
        {"write", Output::kDevFull, "printf 12, -1 ENOSPC; fflush -1 ENOSPC; ferror 1; cout 0\n", "", "", ""},
        {"write", Output::kClosedPipe, "printf 12, -1 EPIPE; fflush -1 EPIPE; ferror 1; cout 0\n", "", "", ""},
        {"write", Output::kFullPipe, "printf 12, -1 EAGAIN; fflush -1 EAGAIN; ferror 1; cout 0\n", "", "", ""},
        {"write", Output::kPipe, "printf 12, 5001 0; fflush 0 0; ferror 0; cout 1\n", written, "", ""},
        {"unbuffered", Output::kDevFull, "printf -1, -1 ENOSPC; fflush 0 0; ferror 1; cout 0\n", "", "", ""},
        {"unbuffered", Output::kPipe, "printf 12, 5001 0; fflush 0 0; ferror 0; cout 1\n", written, "", ""},
        {"interrupted", Output::kInterruptedPipe, "!fwrite 10000; fflush 0 0; ferror 0; cout 1\n", block, "", ""},
        // A block that ended in a lead byte failed: the next line comes out as written.
        {"failed-write", Output::kPipe, "fflush -1 ENOSPC; fflush 0 0; ferror 0; cout 1\n", "Tail\n", "", ""},
        {"freopen", Output::kPipe, "freopen stdout; fileno 1; fflush 0 0; ferror 0; cout 1\n", "before\n",
         "printf after ゲーム 1\n", Utf8(u8"printf after ゲーム 1\n")},
        {"freopen-cout", Output::kPipe, "freopen stdout; fileno 1; fflush 0 0; ferror 0; cout 1\n", "before\n",
         "cout after ファイル 2\n", Utf8(u8"cout after ファイル 2\n")},
        // The flush before the reopen fails; the reopened stream has no error.
        {"freopen", Output::kDevFull, "freopen stdout; fileno 1; fflush 0 0; ferror 0; cout 1\n", "",
         "printf after ゲーム 1\n", Utf8(u8"printf after ゲーム 1\n")},
        // A lead byte the stream holds goes to the old output, shown as not converting.
        {"freopen-lead", Output::kPipe, "freopen stdout; fileno 1; fflush 0 0; ferror 0; cout 1\n", "before \x83",
         "printf after ゲーム 1\n", Utf8(u8"printf after ゲーム 1\n"), "reopened", "before ?"},
        // A file that cannot be opened: freopen answers null, the stream has no descriptor
        // and refuses writes.
        {"freopen", Output::kPipe, "freopen null; fileno -1; fflush 0 0; ferror 1; cout 1\n", "before\n", "", "",
         "missing/reopened"},
        // After a failed freopen, one that opens its file, on the lowest free descriptor.
        {"freopen-again", Output::kPipe, "freopen null ENOENT, stdout; fileno 1; fclose 0\n", "before\n", "after\n",
         "after\n"},
        {"fclose", Output::kPipe, "fclose 0; printf -1 EBADF; ferror 1; cout 0\n", "before close\n", "", ""},
        // A file opened for reading: every write fails at once, nothing is written; a
        // reopen to append takes writes again, and they land after the file's text.
        {"freopen-read", Output::kPipe,
         "freopen stdout; fileno 1; printf -1 EBADF 1; puts -1 EBADF 1; fputs -1 EBADF 1; fwrite 0 EBADF 1; "
         "putchar -1 EBADF 1; cout 0 EBADF; fflush 0 0; freopen stdout; fflush 0 0; ferror 0; cout 1\n",
         "before\n", "held\nafter ゲーム 2\n", Utf8(u8"held\nafter ゲーム 2\n"), "reopened", nullptr, "held\n"},
        // Appending to a file that holds text: what was there stays, and what is written
        // after another descriptor appended lands after that.
        {"freopen-append", Output::kPipe, "freopen stdout; fileno 1; other 1; fflush 0 0; ferror 0; cout 1\n",
         "before\n", "held\nfirst ゲーム\nother\nsecond ファイル 2\n",
         Utf8(u8"held\nfirst ゲーム\nother\nsecond ファイル 2\n"), "reopened", nullptr, "held\n"},
        // A reopened stream buffers as a newly opened one: on a full device, printf answers
        // the length it was given (16 bytes in CP932) and the flush fails.
        {"freopen-full", Output::kPipe, "freopen stdout; printf 16 0 0; fflush -1 ENOSPC; ferror 1; cout 1\n",
         "before\n", "", ""},
    };
    struct Build {
        const char* name;
        const char* program;
        bool converts;
    };
    const Build builds[] = {{"without the engine", VOMUR_PLAIN_OUTPUT_CASES, false},
                            {"on the engine", VOMUR_CONSOLE_OUTPUT_CASES, true},
                            {"on the engine, statically linked", VOMUR_STATIC_OUTPUT_CASES, true}};
    for (const Case& c : cases) {
        for (const Build& build : builds) {
            ScopedTempDir dir;
            const std::string path = (dir.path() / c.file_name).string();
            if (c.held != nullptr) dir.WriteFile(c.file_name, c.held);
            const OutputCaseRun run = RunOutputCase(build.program, c.what, c.output, path);
            const std::string where =
                std::string(c.what) + " on " + kOutputNames[static_cast<int>(c.output)] + ", " + build.name;
            EXPECT_TRUE(WIFEXITED(run.status)) << where << ": status " << run.status;
            EXPECT_EQ(WEXITSTATUS(run.status), 0) << where;
            EXPECT_EQ(run.report, c.report) << where;
            EXPECT_EQ(run.out, build.converts && c.converted_out != nullptr ? c.converted_out : c.out) << where;
            EXPECT_EQ(dir.ReadFile(c.file_name), build.converts ? c.converted_file : c.file) << where;
            if (c.output == Output::kInterruptedPipe) {
                EXPECT_EQ(run.filled, 4096) << where;
            }
        }
    }
}

// A thread prints numbered lines while the main thread reopens standard output on a file:
// every line lands whole and once, in order, those finished before the reopen through the
// pipe and those begun after it in the file. (Run under ThreadSanitizer too: the reopen holds
// the stream's lock, as the C library's does.) The program without the engine is not held
// beside it: the C library's printf fails at once, without waiting for the lock, while its
// freopen has the stream closed, so the lines printed meanwhile are lost there (seen now and
// then under ThreadSanitizer, which slows the reopen).
TEST(ConsoleText, AReopenWhileAnotherThreadPrintsKeepsEveryLineWholeAndInOrder) {
    ScopedTempDir dir;
    const OutputCaseRun run =
        RunOutputCase(VOMUR_CONSOLE_OUTPUT_CASES, "freopen-thread", Output::kPipe, (dir.path() / "reopened").string());
    EXPECT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.report, "freopen stdout; fileno 1; fflush 0 0; ferror 0; cout 1\n");
    const std::string file = dir.ReadFile("reopened");
    const long piped = std::count(run.out.begin(), run.out.end(), '\n');
    const long filed = std::count(file.begin(), file.end(), '\n');
    EXPECT_GE(piped, 1000);
    EXPECT_GE(filed, 1000);
    std::string expected;
    for (long i = 0; i < piped + filed; ++i) expected += "line " + std::to_string(i) + " " + Utf8(u8"ゲーム") + "\n";
    EXPECT_TRUE(run.out + file == expected) << piped << " lines through the pipe, " << filed << " in the file";
}

// A statically linked game has no C library's freopen to reach by name: its standard output
// is reopened all the same, answering as above (where it runs under C.UTF-8). Run here in
// the C locale, whose ASCII shows '?' for the characters it lacks.
TEST(ConsoleText, AStaticallyLinkedProgramReopensItsStandardOutput) {
    struct Case {
        const char* what;
        Output output;
        std::string report;
        std::string out;
        std::string file;
        const char* file_name = "reopened";
    };
    const Case cases[] = {
        {"freopen", Output::kPipe, "freopen stdout; fileno 1; fflush 0 0; ferror 0; cout 1\n", "before\n",
         "printf after ??? 1\n"},
        {"freopen-cout", Output::kPipe, "freopen stdout; fileno 1; fflush 0 0; ferror 0; cout 1\n", "before\n",
         "cout after ???? 2\n"},
        {"freopen", Output::kDevFull, "freopen stdout; fileno 1; fflush 0 0; ferror 0; cout 1\n", "",
         "printf after ??? 1\n"},
        {"freopen-lead", Output::kPipe, "freopen stdout; fileno 1; fflush 0 0; ferror 0; cout 1\n", "before ?",
         "printf after ??? 1\n"},
        {"freopen", Output::kPipe, "freopen null; fileno -1; fflush 0 0; ferror 1; cout 1\n", "before\n", "",
         "missing/reopened"},
        {"freopen-again", Output::kPipe, "freopen null ENOENT, stdout; fileno 1; fclose 0\n", "before\n", "after\n"},
        {"failed-write", Output::kPipe, "fflush -1 ENOSPC; fflush 0 0; ferror 0; cout 1\n", "Tail\n", ""},
    };
    for (const Case& c : cases) {
        ScopedTempDir dir;
        const OutputCaseRun run =
            RunOutputCase(VOMUR_STATIC_OUTPUT_CASES, c.what, c.output, (dir.path() / c.file_name).string(), "C");
        const std::string where = std::string(c.what) + " on " + kOutputNames[static_cast<int>(c.output)];
        EXPECT_TRUE(WIFEXITED(run.status)) << where << ": status " << run.status;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << where;
        EXPECT_EQ(run.report, c.report) << where;
        EXPECT_EQ(run.out, c.out) << where;
        EXPECT_EQ(dir.ReadFile(c.file_name), c.file) << where;
    }
}

// A program that does not link `vomur` (as this test program) keeps the C library's own
// standard output, in every build type.
TEST(ConsoleText, AProgramWithoutTheEngineKeepsTheCLibrarysStandardOutput) {
    EXPECT_FALSE(IsConsoleStandardOutput(stdout));
    EXPECT_EQ(fileno(stdout), STDOUT_FILENO);
}
