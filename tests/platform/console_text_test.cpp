// The engine's CP932 text on the terminal: converted to the character set of the locale the
// environment names (never the process's own locale), with '?' for what does not convert and
// the rest of the line kept; and the converting standard output that the program installs.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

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

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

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
    // The process's own locale is left as the C library started it.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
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
