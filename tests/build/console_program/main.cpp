// A program built as a game is (linking `vomur`, its literals CP932) that writes CP932 text to
// standard output through the C functions and std::cout by turns, and leaves the last of it
// to be flushed at its exit. Its std::cout writes sit in a library of its own linked after the
// engine (cout_writes.cpp), so that this file, which never includes <iostream>, has the engine's
// start-up run before anything has made the C++ standard streams. Run by the console tests
// (tests/platform/console_text_test.cpp) with its standard output on a pipe. Started with
// the argument "unsynced", it writes a line through the C library, then through std::cout
// after sync_with_stdio(false), and says which descriptor stdout answers with.
#include <cstdio>
#include <cstring>

#include "cout_writes.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "unsynced") == 0) {
        std::printf("1 printf ゲーム fileno %d\n", fileno(stdout));
        UnsyncCoutFromStdio();
        CoutLineWithEndl("2 cout endl ファイル");
        Cout("3 cout at exit");
        return 0;
    }
    std::printf("1 printf ゲーム\n");
    CoutLineWithEndl("2 cout endl ファイル");
    std::puts("3 puts スコア");
    Cout("4 cout ソフト\n");
    std::fputs("5 fputs ランキング\n", stdout);
    Cout("6 cout ");
    CoutNumber(42);
    Cout(" 表\n");
    std::fwrite("7 fwrite 能\n", 1, 12, stdout);
    // One character split between them: its lead byte through std::cout, its trail byte
    // through the C library.
    Cout("8 split \x83");
    std::putchar('\x5C');
    CoutCharacter('\n');
    std::printf("9 printf %s\n", "終");
    Cout("10 cout at exit");
    return 0;
}
