// Vomur's public entry header, the only header a game includes: the entries (prefix Api)
// and the names of the key codes. Initialise, terminate and message processing run under
// the engine's lock; the rest pass arguments and results straight to the engine.
#pragma once

#include <cstdint>

// ---- library life cycle and messages -----------------------------------------------
// 0 ok, -1 failure (a second running copy, no window, no input...).
int ApiInitializeLibrary();
int ApiTerminateLibrary();
// 0 go on, -1 the program is to end.
int ApiProcessWindowMessages();

// ---- settings made before initialisation --------------------------------------------
// Non-zero: window mode; 0: full screen.
int ApiChangeWindowMode(int window_mode);
int ApiSetWindowTitleText(const char* text);
// Non-zero: write Log.txt; 0: no log file.
int ApiSetLogFileOutput(int write_file);

// ---- text ---------------------------------------------------------------------------
// printf-style text added to the on-screen log; longer than 1,023 bytes is cut.
int ApiScreenLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ApiDrawStringWithDefaultFont(int x, int y, const char* text, std::uint32_t color, std::uint32_t edge_color);
int ApiDrawTextFormatted(int x, int y, std::uint32_t color, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// ---- drawing ------------------------------------------------------------------------
// Draw targets: -4 front buffer, -2 back buffer, or a graph handle. Non-zero = failure.
int ApiChooseDrawTarget(int target);
int ApiClearDrawTarget();
int ApiFlipScreen();
std::uint32_t ApiMakeColorValue(int red, int green, int blue);
int ApiLoadImageAsGraph(const char* file_name, int no_texture);
int ApiLoadImageAsDivGraphs(const char* file_name, int total_count, int count_across, int count_down,
                            int piece_width, int piece_height, int* handles, int no_texture);
int ApiDrawGraphAtPoint(int x, int y, int graph, int transparent);
int ApiDrawRectangle(int x1, int y1, int x2, int y2, std::uint32_t color, int fill);

// ---- input, time, random numbers --------------------------------------------------------
// 256 bytes, one per key code (kApiKey... below): 1 pressed, 0 released.
int ApiReadAllKeyStates(char* key_states);
int ApiReadPadStateMask(int pad);
// Uniform integer from 0 to n inclusive.
int ApiGetRandomInt(int n);
std::uint32_t ApiGetMillisecondTime();

// ---- the game's start-up question and frame pacing ------------------------------------
// A message box with no owner: CP932 text and caption, the box type's buttons and icon;
// answers the button pressed (6 Yes, 7 No...).
int ApiShowMessageBox(const char* text, const char* caption, unsigned type);
// Waits at least `milliseconds` (0 yields the processor).
int ApiSleepMilliseconds(std::uint32_t milliseconds);

// ---- sound ----------------------------------------------------------------------------
int ApiLoadSoundFile(const char* file_name, int buffer_count, int shared_stream);
int ApiPlaySoundHandle(int sound, int play_type, int from_top);
int ApiStopSoundHandle(int sound);

// ---- key codes ----------------------------------------------------------------------------
// The bytes of ApiReadAllKeyStates, named for the keys of the 106-key Japanese keyboard;
// the values are the published DirectInput keyboard codes, which the input layer reads.
constexpr int kApiKeyEscape = 0x01;
constexpr int kApiKey1 = 0x02, kApiKey2 = 0x03, kApiKey3 = 0x04, kApiKey4 = 0x05, kApiKey5 = 0x06;
constexpr int kApiKey6 = 0x07, kApiKey7 = 0x08, kApiKey8 = 0x09, kApiKey9 = 0x0A, kApiKey0 = 0x0B;
constexpr int kApiKeyMinus = 0x0C, kApiKeyCaret = 0x90, kApiKeyYen = 0x7D, kApiKeyBackspace = 0x0E;
constexpr int kApiKeyTab = 0x0F;
constexpr int kApiKeyQ = 0x10, kApiKeyW = 0x11, kApiKeyE = 0x12, kApiKeyR = 0x13, kApiKeyT = 0x14;
constexpr int kApiKeyY = 0x15, kApiKeyU = 0x16, kApiKeyI = 0x17, kApiKeyO = 0x18, kApiKeyP = 0x19;
constexpr int kApiKeyAt = 0x91, kApiKeyLeftBracket = 0x1A, kApiKeyReturn = 0x1C;
constexpr int kApiKeyCapsLock = 0x3A;
constexpr int kApiKeyA = 0x1E, kApiKeyS = 0x1F, kApiKeyD = 0x20, kApiKeyF = 0x21, kApiKeyG = 0x22;
constexpr int kApiKeyH = 0x23, kApiKeyJ = 0x24, kApiKeyK = 0x25, kApiKeyL = 0x26;
constexpr int kApiKeySemicolon = 0x27, kApiKeyColon = 0x92, kApiKeyRightBracket = 0x1B;
constexpr int kApiKeyLeftShift = 0x2A;
constexpr int kApiKeyZ = 0x2C, kApiKeyX = 0x2D, kApiKeyC = 0x2E, kApiKeyV = 0x2F, kApiKeyB = 0x30;
constexpr int kApiKeyN = 0x31, kApiKeyM = 0x32;
constexpr int kApiKeyComma = 0x33, kApiKeyPeriod = 0x34, kApiKeySlash = 0x35, kApiKeyBackslash = 0x2B;
constexpr int kApiKeyRightShift = 0x36;
constexpr int kApiKeyLeftControl = 0x1D, kApiKeyLeftSuper = 0xDB, kApiKeyLeftAlt = 0x38;
constexpr int kApiKeyHalfFullWidth = 0x94, kApiKeyNoConvert = 0x7B, kApiKeySpace = 0x39;
constexpr int kApiKeyConvert = 0x79, kApiKeyKana = 0x70, kApiKeyRightAlt = 0xB8;
constexpr int kApiKeyRightSuper = 0xDC, kApiKeyMenu = 0xDD, kApiKeyRightControl = 0x9D;
constexpr int kApiKeyF1 = 0x3B, kApiKeyF2 = 0x3C, kApiKeyF3 = 0x3D, kApiKeyF4 = 0x3E, kApiKeyF5 = 0x3F;
constexpr int kApiKeyF6 = 0x40, kApiKeyF7 = 0x41, kApiKeyF8 = 0x42, kApiKeyF9 = 0x43, kApiKeyF10 = 0x44;
constexpr int kApiKeyF11 = 0x57, kApiKeyF12 = 0x58, kApiKeyF13 = 0x64, kApiKeyF14 = 0x65, kApiKeyF15 = 0x66;
constexpr int kApiKeyPrintScreen = 0xB7, kApiKeyScrollLock = 0x46, kApiKeyPause = 0xC5;
constexpr int kApiKeyInsert = 0xD2, kApiKeyHome = 0xC7, kApiKeyPageUp = 0xC9;
constexpr int kApiKeyDelete = 0xD3, kApiKeyEnd = 0xCF, kApiKeyPageDown = 0xD1;
constexpr int kApiKeyUp = 0xC8, kApiKeyLeft = 0xCB, kApiKeyRight = 0xCD, kApiKeyDown = 0xD0;
constexpr int kApiKeyNumLock = 0x45, kApiKeyNumpadDivide = 0xB5, kApiKeyNumpadMultiply = 0x37;
constexpr int kApiKeyNumpadMinus = 0x4A, kApiKeyNumpadPlus = 0x4E, kApiKeyNumpadEnter = 0x9C;
constexpr int kApiKeyNumpadPeriod = 0x53, kApiKeyNumpadEquals = 0x8D;
constexpr int kApiKeyNumpad0 = 0x52, kApiKeyNumpad1 = 0x4F, kApiKeyNumpad2 = 0x50, kApiKeyNumpad3 = 0x51;
constexpr int kApiKeyNumpad4 = 0x4B, kApiKeyNumpad5 = 0x4C, kApiKeyNumpad6 = 0x4D, kApiKeyNumpad7 = 0x47;
constexpr int kApiKeyNumpad8 = 0x48, kApiKeyNumpad9 = 0x49;
