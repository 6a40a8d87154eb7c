// A game author's smallest program, on the public header alone: the engine up in a window,
// a rectangle drawn and shown, the messages processed once, the engine ended, and one CP932
// line on standard output. It keeps time with the standard clock, as a game may, so that
// <chrono> must compile with the game's CP932 literals in C++20. Ends with 0 only when every
// entry succeeded.
#include <chrono>
#include <cstdio>

#include "vomur.h"

int main() {
    const auto started = std::chrono::steady_clock::now();
    if (ApiChangeWindowMode(1) != 0) return 1;
    if (ApiSetLogFileOutput(0) != 0) return 2;
    if (ApiInitializeLibrary() != 0) return 3;
    int status = 0;
    if (ApiDrawRectangle(10, 10, 100, 60, ApiMakeColorValue(255, 0, 0), 1) != 0) status = 4;
    else if (ApiFlipScreen() != 0) status = 5;
    else if (ApiProcessWindowMessages() != 0) status = 6;
    if (ApiTerminateLibrary() != 0 && status == 0) status = 7;
    if (std::chrono::steady_clock::now() < started && status == 0) status = 8;
    std::printf("ゲーム\n");
    return status;
}
