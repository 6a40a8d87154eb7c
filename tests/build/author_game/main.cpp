// A game author's smallest program, on the public header alone: the engine up in a window,
// a rectangle drawn and shown, the messages processed once, the engine ended, and one CP932
// line on standard output. Ends with 0 only when every entry succeeded.
#include <cstdio>

#include "vomur.h"

int main() {
    if (ApiChangeWindowMode(1) != 0) return 1;
    if (ApiSetLogFileOutput(0) != 0) return 2;
    if (ApiInitializeLibrary() != 0) return 3;
    int status = 0;
    if (ApiDrawRectangle(10, 10, 100, 60, ApiMakeColorValue(255, 0, 0), 1) != 0) status = 4;
    else if (ApiFlipScreen() != 0) status = 5;
    else if (ApiProcessWindowMessages() != 0) status = 6;
    if (ApiTerminateLibrary() != 0 && status == 0) status = 7;
    // "ゲーム" in CP932 (this file is compiled without the engine's CP932 literals).
    std::printf("\x83\x51\x81\x5b\x83\x80\n");
    return status;
}
