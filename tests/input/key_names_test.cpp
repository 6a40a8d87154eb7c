// The public header's 113 key names against the keyboard: each name's physical key of the
// 106-key Japanese keyboard, pressed where the window system records a key (SDL's key
// states, the platform's input with no script), sets exactly the byte of that name in
// ApiReadAllKeyStates of a running engine, also when a read before the start started input
// (before the start that input reads the window system's key states, where the keys without
// a virtual key set nothing; the start starts it again on the keyboard) and after reads that
// followed an earlier end (which give 0 and write nothing).
#include <SDL.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>

#include "engine/core/system_block.h"
#include "engine/include/vomur.h"
#include "tests/support/child_under_x.h"
#include "tests/support/engine_session.h"

namespace {

struct KeyRow {
    const char* name;
    int code;                 // the header's name
    SDL_Scancode scancode;    // the key's place, named as SDL names it (the US key there)
    bool in_key_states;       // the window system's key states hold it (it has a virtual key
                              // the engine's table knows)
};

// SDL names a key by the US keyboard's key at its place: the key right of P is '@' on the
// 106-key keyboard, SDL's left bracket.
constexpr KeyRow kRows[] = {
    {"Escape", kApiKeyEscape, SDL_SCANCODE_ESCAPE, true},
    {"1", kApiKey1, SDL_SCANCODE_1, true},
    {"2", kApiKey2, SDL_SCANCODE_2, true},
    {"3", kApiKey3, SDL_SCANCODE_3, true},
    {"4", kApiKey4, SDL_SCANCODE_4, true},
    {"5", kApiKey5, SDL_SCANCODE_5, true},
    {"6", kApiKey6, SDL_SCANCODE_6, true},
    {"7", kApiKey7, SDL_SCANCODE_7, true},
    {"8", kApiKey8, SDL_SCANCODE_8, true},
    {"9", kApiKey9, SDL_SCANCODE_9, true},
    {"0", kApiKey0, SDL_SCANCODE_0, true},
    {"Minus", kApiKeyMinus, SDL_SCANCODE_MINUS, true},
    {"Caret", kApiKeyCaret, SDL_SCANCODE_EQUALS, false},
    {"Yen", kApiKeyYen, SDL_SCANCODE_INTERNATIONAL3, true},
    {"Backspace", kApiKeyBackspace, SDL_SCANCODE_BACKSPACE, true},
    {"Tab", kApiKeyTab, SDL_SCANCODE_TAB, true},
    {"Q", kApiKeyQ, SDL_SCANCODE_Q, true},
    {"W", kApiKeyW, SDL_SCANCODE_W, true},
    {"E", kApiKeyE, SDL_SCANCODE_E, true},
    {"R", kApiKeyR, SDL_SCANCODE_R, true},
    {"T", kApiKeyT, SDL_SCANCODE_T, true},
    {"Y", kApiKeyY, SDL_SCANCODE_Y, true},
    {"U", kApiKeyU, SDL_SCANCODE_U, true},
    {"I", kApiKeyI, SDL_SCANCODE_I, true},
    {"O", kApiKeyO, SDL_SCANCODE_O, true},
    {"P", kApiKeyP, SDL_SCANCODE_P, true},
    {"At", kApiKeyAt, SDL_SCANCODE_LEFTBRACKET, true},
    {"LeftBracket", kApiKeyLeftBracket, SDL_SCANCODE_RIGHTBRACKET, true},
    {"Return", kApiKeyReturn, SDL_SCANCODE_RETURN, true},
    {"CapsLock", kApiKeyCapsLock, SDL_SCANCODE_CAPSLOCK, true},
    {"A", kApiKeyA, SDL_SCANCODE_A, true},
    {"S", kApiKeyS, SDL_SCANCODE_S, true},
    {"D", kApiKeyD, SDL_SCANCODE_D, true},
    {"F", kApiKeyF, SDL_SCANCODE_F, true},
    {"G", kApiKeyG, SDL_SCANCODE_G, true},
    {"H", kApiKeyH, SDL_SCANCODE_H, true},
    {"J", kApiKeyJ, SDL_SCANCODE_J, true},
    {"K", kApiKeyK, SDL_SCANCODE_K, true},
    {"L", kApiKeyL, SDL_SCANCODE_L, true},
    {"Semicolon", kApiKeySemicolon, SDL_SCANCODE_SEMICOLON, true},
    {"Colon", kApiKeyColon, SDL_SCANCODE_APOSTROPHE, true},
    {"RightBracket", kApiKeyRightBracket, SDL_SCANCODE_BACKSLASH, true},
    {"LeftShift", kApiKeyLeftShift, SDL_SCANCODE_LSHIFT, true},
    {"Z", kApiKeyZ, SDL_SCANCODE_Z, true},
    {"X", kApiKeyX, SDL_SCANCODE_X, true},
    {"C", kApiKeyC, SDL_SCANCODE_C, true},
    {"V", kApiKeyV, SDL_SCANCODE_V, true},
    {"B", kApiKeyB, SDL_SCANCODE_B, true},
    {"N", kApiKeyN, SDL_SCANCODE_N, true},
    {"M", kApiKeyM, SDL_SCANCODE_M, true},
    {"Comma", kApiKeyComma, SDL_SCANCODE_COMMA, true},
    {"Period", kApiKeyPeriod, SDL_SCANCODE_PERIOD, true},
    {"Slash", kApiKeySlash, SDL_SCANCODE_SLASH, true},
    {"Backslash", kApiKeyBackslash, SDL_SCANCODE_INTERNATIONAL1, true},
    {"RightShift", kApiKeyRightShift, SDL_SCANCODE_RSHIFT, true},
    {"LeftControl", kApiKeyLeftControl, SDL_SCANCODE_LCTRL, true},
    {"LeftSuper", kApiKeyLeftSuper, SDL_SCANCODE_LGUI, false},
    {"LeftAlt", kApiKeyLeftAlt, SDL_SCANCODE_LALT, true},
    {"HalfFullWidth", kApiKeyHalfFullWidth, SDL_SCANCODE_GRAVE, false},
    {"NoConvert", kApiKeyNoConvert, SDL_SCANCODE_INTERNATIONAL5, false},
    {"Space", kApiKeySpace, SDL_SCANCODE_SPACE, true},
    {"Convert", kApiKeyConvert, SDL_SCANCODE_INTERNATIONAL4, false},
    {"Kana", kApiKeyKana, SDL_SCANCODE_INTERNATIONAL2, false},
    {"RightAlt", kApiKeyRightAlt, SDL_SCANCODE_RALT, true},
    {"RightSuper", kApiKeyRightSuper, SDL_SCANCODE_RGUI, false},
    {"Menu", kApiKeyMenu, SDL_SCANCODE_APPLICATION, false},
    {"RightControl", kApiKeyRightControl, SDL_SCANCODE_RCTRL, true},
    {"F1", kApiKeyF1, SDL_SCANCODE_F1, true},
    {"F2", kApiKeyF2, SDL_SCANCODE_F2, true},
    {"F3", kApiKeyF3, SDL_SCANCODE_F3, true},
    {"F4", kApiKeyF4, SDL_SCANCODE_F4, true},
    {"F5", kApiKeyF5, SDL_SCANCODE_F5, true},
    {"F6", kApiKeyF6, SDL_SCANCODE_F6, true},
    {"F7", kApiKeyF7, SDL_SCANCODE_F7, true},
    {"F8", kApiKeyF8, SDL_SCANCODE_F8, true},
    {"F9", kApiKeyF9, SDL_SCANCODE_F9, true},
    {"F10", kApiKeyF10, SDL_SCANCODE_F10, true},
    {"F11", kApiKeyF11, SDL_SCANCODE_F11, true},
    {"F12", kApiKeyF12, SDL_SCANCODE_F12, true},
    {"F13", kApiKeyF13, SDL_SCANCODE_F13, false},
    {"F14", kApiKeyF14, SDL_SCANCODE_F14, false},
    {"F15", kApiKeyF15, SDL_SCANCODE_F15, false},
    {"PrintScreen", kApiKeyPrintScreen, SDL_SCANCODE_PRINTSCREEN, false},
    {"ScrollLock", kApiKeyScrollLock, SDL_SCANCODE_SCROLLLOCK, true},
    {"Pause", kApiKeyPause, SDL_SCANCODE_PAUSE, true},
    {"Insert", kApiKeyInsert, SDL_SCANCODE_INSERT, true},
    {"Home", kApiKeyHome, SDL_SCANCODE_HOME, true},
    {"PageUp", kApiKeyPageUp, SDL_SCANCODE_PAGEUP, true},
    {"Delete", kApiKeyDelete, SDL_SCANCODE_DELETE, true},
    {"End", kApiKeyEnd, SDL_SCANCODE_END, true},
    {"PageDown", kApiKeyPageDown, SDL_SCANCODE_PAGEDOWN, true},
    {"Up", kApiKeyUp, SDL_SCANCODE_UP, false},
    {"Left", kApiKeyLeft, SDL_SCANCODE_LEFT, false},
    {"Right", kApiKeyRight, SDL_SCANCODE_RIGHT, false},
    {"Down", kApiKeyDown, SDL_SCANCODE_DOWN, false},
    {"NumLock", kApiKeyNumLock, SDL_SCANCODE_NUMLOCKCLEAR, false},
    {"NumpadDivide", kApiKeyNumpadDivide, SDL_SCANCODE_KP_DIVIDE, false},
    {"NumpadMultiply", kApiKeyNumpadMultiply, SDL_SCANCODE_KP_MULTIPLY, false},
    {"NumpadMinus", kApiKeyNumpadMinus, SDL_SCANCODE_KP_MINUS, false},
    {"NumpadPlus", kApiKeyNumpadPlus, SDL_SCANCODE_KP_PLUS, false},
    {"NumpadEnter", kApiKeyNumpadEnter, SDL_SCANCODE_KP_ENTER, true},
    {"NumpadPeriod", kApiKeyNumpadPeriod, SDL_SCANCODE_KP_PERIOD, false},
    {"NumpadEquals", kApiKeyNumpadEquals, SDL_SCANCODE_KP_EQUALS, false},
    {"Numpad0", kApiKeyNumpad0, SDL_SCANCODE_KP_0, false},
    {"Numpad1", kApiKeyNumpad1, SDL_SCANCODE_KP_1, false},
    {"Numpad2", kApiKeyNumpad2, SDL_SCANCODE_KP_2, false},
    {"Numpad3", kApiKeyNumpad3, SDL_SCANCODE_KP_3, false},
    {"Numpad4", kApiKeyNumpad4, SDL_SCANCODE_KP_4, false},
    {"Numpad5", kApiKeyNumpad5, SDL_SCANCODE_KP_5, false},
    {"Numpad6", kApiKeyNumpad6, SDL_SCANCODE_KP_6, false},
    {"Numpad7", kApiKeyNumpad7, SDL_SCANCODE_KP_7, false},
    {"Numpad8", kApiKeyNumpad8, SDL_SCANCODE_KP_8, false},
    {"Numpad9", kApiKeyNumpad9, SDL_SCANCODE_KP_9, false},
};
static_assert(std::size(kRows) == 113, "one row for every key name of vomur.h");

// The bytes a key sets. Return and keypad Enter share the window system's virtual key,
// which the engine's read copies onto Return's byte, so keypad Enter sets both; read from
// the window system's key states alone, Return sets both as well.
std::set<int> BytesOfKey(const KeyRow& row, bool from_key_states) {
    if (from_key_states && !row.in_key_states) return {};
    if (row.code == kApiKeyNumpadEnter || (from_key_states && row.code == kApiKeyReturn)) {
        return {kApiKeyReturn, kApiKeyNumpadEnter};
    }
    return {row.code};
}

// The bytes ApiReadAllKeyStates sets while only `row`'s key is down, read in a millisecond
// of its own; the key is let go again afterwards. A failed read adds -1, and a byte i
// that is neither 0 nor 1 adds 256 + i.
std::set<int> DownBytesWhilePressed(engine_test::EngineSession& session, const KeyRow& row) {
    int count = 0;
    // The window system records a key here; SDL's video driver writes the same array.
    auto* keys = const_cast<Uint8*>(SDL_GetKeyboardState(&count));
    if (keys == nullptr || row.scancode >= count) return {-1};
    keys[row.scancode] = 1;
    session.clock().AdvanceMs(1);
    char states[256];
    const int result = ApiReadAllKeyStates(states);
    SDL_ResetKeyboard();
    session.clock().AdvanceMs(1);
    std::set<int> down;
    if (result != 0) down.insert(-1);
    for (int i = 0; i < 256; ++i) {
        if (states[i] == 1) down.insert(i);
        if (states[i] != 0 && states[i] != 1) down.insert(256 + i);
    }
    return down;
}

// The lines of what went otherwise than `BytesOfKey` says for every key of the table pressed
// in turn, each line led by `when`.
void ReportWrongKeys(engine_test::EngineSession& session, bool from_key_states, const char* when,
                     std::ostream& out) {
    for (const KeyRow& row : kRows) {
        const std::set<int> got = DownBytesWhilePressed(session, row);
        if (got != BytesOfKey(row, from_key_states)) {
            out << when << "kApiKey" << row.name << " sets " << ::testing::PrintToString(got) << "\n";
        }
    }
}

// What the child does before the start whose keys are read.
enum class Before {
    kNothing,
    // Reads the keys: once (which only starts input), then with every key pressed in turn.
    kReads,
    // Runs the engine to its end, then reads the keys twice (which starts nothing).
    kAnEndAndReads,
};

// Writes a line to `out`, led by `which`, unless ApiReadAllKeyStates gives 0 and writes no
// byte.
void ReportBytesOrFailure(const char* which, std::ostream& out) {
    char states[256];
    std::memset(states, 0x55, sizeof states);
    if (ApiReadAllKeyStates(states) != 0) out << which << " failed\n";
    for (int i = 0; i < 256; ++i) {
        if (states[i] != 0x55) out << which << " wrote byte " << i << "\n";
    }
}

// Runs the engine in a child (the input it starts, and the engine's end, stay with that
// process) and presses every key of the table in turn while it runs: the lines of what went
// otherwise than `BytesOfKey` says, empty when all went so.
std::string WrongKeys(Before before) {
    engine_test::EngineSession session;
    const std::filesystem::path report = session.dir().path() / "wrong_keys.txt";
    const int status = RunInChild(
        [&] {
            std::ofstream out(report, std::ios::binary);
            if (before == Before::kReads) {
                // As in a program that never ran the engine: no close of an earlier run stands.
                GetSystemBlock()->window.close_posted = 0;
                ReportBytesOrFailure("the first read", out);
                ReportWrongKeys(session, true, "before the start: ", out);
            }
            if (before == Before::kAnEndAndReads) {
                if (ApiInitializeLibrary() != 0) return 5;
                if (ApiTerminateLibrary() != 0) return 6;
                for (const char* which : {"the first read after the end", "the second read after the end"}) {
                    session.clock().AdvanceMs(1);
                    ReportBytesOrFailure(which, out);
                }
            }
            if (ApiInitializeLibrary() != 0) return 3;
            ReportWrongKeys(session, false, "", out);
            return ApiTerminateLibrary() == 0 ? 0 : 4;
        },
        kChildWithExitChecks);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return session.dir().ReadFile("wrong_keys.txt");
}

TEST(KeyNames, EveryNameIsTheByteOfItsKey) {
    std::set<int> codes;
    for (const KeyRow& row : kRows) codes.insert(row.code);
    EXPECT_EQ(codes.size(), std::size(kRows)) << "two names share a key code";
    EXPECT_EQ(WrongKeys(Before::kNothing), "");
}

// Input started by a read before the start (the first read only starts it) reads the
// window system's key states until the start, which starts it again on the keyboard: every
// name, the arrows, the keypad, F13 to F15 and the Japanese input keys among them, is the
// byte of its key while the engine runs.
TEST(KeyNames, InputStartedBeforeTheStartReadsTheKeyboardOnceTheEngineRuns) {
    EXPECT_EQ(WrongKeys(Before::kReads), "");
}

// Reads after an end give 0 and write no byte, and the next start reads every key name
// from the keyboard.
TEST(KeyNames, ReadsAfterAnEndLeaveTheNextStartReadingTheKeyboard) {
    EXPECT_EQ(WrongKeys(Before::kAnEndAndReads), "");
}

}  // namespace
