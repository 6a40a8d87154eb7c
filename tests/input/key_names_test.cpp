// The public header's 113 key names against the keyboard: each name's physical key of the
// 106-key Japanese keyboard, pressed where the window system records a key (SDL's key
// states, the platform's input with no script), sets exactly the byte of that name in
// ApiReadAllKeyStates of a running engine, also when a read before the start started input
// (before the start that input reads the window system's key states, where the keys without
// a virtual key set nothing; the start starts it again on the keyboard) and after reads that
// followed an earlier end (which give 0 and write nothing).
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
#include "platform/testing/input_testing.h"
#include "tests/support/child_under_x.h"
#include "tests/support/engine_session.h"

namespace {

struct KeyRow {
    const char* name;
    int code;                 // the header's name
    KeyPlace place;           // the key's place, named for the US key there
    bool in_key_states;       // the window system's key states hold it (it has a virtual key
                              // the engine's table knows)
};

// A place is named for the US keyboard's key there: the key right of P is '@' on the
// 106-key keyboard, the US left bracket.
constexpr KeyRow kRows[] = {
    {"Escape", kApiKeyEscape, kKeyPlaceEscape, true},
    {"1", kApiKey1, kKeyPlace1, true},
    {"2", kApiKey2, kKeyPlace2, true},
    {"3", kApiKey3, kKeyPlace3, true},
    {"4", kApiKey4, kKeyPlace4, true},
    {"5", kApiKey5, kKeyPlace5, true},
    {"6", kApiKey6, kKeyPlace6, true},
    {"7", kApiKey7, kKeyPlace7, true},
    {"8", kApiKey8, kKeyPlace8, true},
    {"9", kApiKey9, kKeyPlace9, true},
    {"0", kApiKey0, kKeyPlace0, true},
    {"Minus", kApiKeyMinus, kKeyPlaceMinus, true},
    {"Caret", kApiKeyCaret, kKeyPlaceEquals, false},
    {"Yen", kApiKeyYen, kKeyPlaceInternational3, true},
    {"Backspace", kApiKeyBackspace, kKeyPlaceBackspace, true},
    {"Tab", kApiKeyTab, kKeyPlaceTab, true},
    {"Q", kApiKeyQ, kKeyPlaceQ, true},
    {"W", kApiKeyW, kKeyPlaceW, true},
    {"E", kApiKeyE, kKeyPlaceE, true},
    {"R", kApiKeyR, kKeyPlaceR, true},
    {"T", kApiKeyT, kKeyPlaceT, true},
    {"Y", kApiKeyY, kKeyPlaceY, true},
    {"U", kApiKeyU, kKeyPlaceU, true},
    {"I", kApiKeyI, kKeyPlaceI, true},
    {"O", kApiKeyO, kKeyPlaceO, true},
    {"P", kApiKeyP, kKeyPlaceP, true},
    {"At", kApiKeyAt, kKeyPlaceLeftBracket, true},
    {"LeftBracket", kApiKeyLeftBracket, kKeyPlaceRightBracket, true},
    {"Return", kApiKeyReturn, kKeyPlaceReturn, true},
    {"CapsLock", kApiKeyCapsLock, kKeyPlaceCapsLock, true},
    {"A", kApiKeyA, kKeyPlaceA, true},
    {"S", kApiKeyS, kKeyPlaceS, true},
    {"D", kApiKeyD, kKeyPlaceD, true},
    {"F", kApiKeyF, kKeyPlaceF, true},
    {"G", kApiKeyG, kKeyPlaceG, true},
    {"H", kApiKeyH, kKeyPlaceH, true},
    {"J", kApiKeyJ, kKeyPlaceJ, true},
    {"K", kApiKeyK, kKeyPlaceK, true},
    {"L", kApiKeyL, kKeyPlaceL, true},
    {"Semicolon", kApiKeySemicolon, kKeyPlaceSemicolon, true},
    {"Colon", kApiKeyColon, kKeyPlaceApostrophe, true},
    {"RightBracket", kApiKeyRightBracket, kKeyPlaceBackslash, true},
    {"LeftShift", kApiKeyLeftShift, kKeyPlaceLeftShift, true},
    {"Z", kApiKeyZ, kKeyPlaceZ, true},
    {"X", kApiKeyX, kKeyPlaceX, true},
    {"C", kApiKeyC, kKeyPlaceC, true},
    {"V", kApiKeyV, kKeyPlaceV, true},
    {"B", kApiKeyB, kKeyPlaceB, true},
    {"N", kApiKeyN, kKeyPlaceN, true},
    {"M", kApiKeyM, kKeyPlaceM, true},
    {"Comma", kApiKeyComma, kKeyPlaceComma, true},
    {"Period", kApiKeyPeriod, kKeyPlacePeriod, true},
    {"Slash", kApiKeySlash, kKeyPlaceSlash, true},
    {"Backslash", kApiKeyBackslash, kKeyPlaceInternational1, true},
    {"RightShift", kApiKeyRightShift, kKeyPlaceRightShift, true},
    {"LeftControl", kApiKeyLeftControl, kKeyPlaceLeftControl, true},
    {"LeftSuper", kApiKeyLeftSuper, kKeyPlaceLeftGui, false},
    {"LeftAlt", kApiKeyLeftAlt, kKeyPlaceLeftAlt, true},
    {"HalfFullWidth", kApiKeyHalfFullWidth, kKeyPlaceGrave, false},
    {"NoConvert", kApiKeyNoConvert, kKeyPlaceInternational5, false},
    {"Space", kApiKeySpace, kKeyPlaceSpace, true},
    {"Convert", kApiKeyConvert, kKeyPlaceInternational4, false},
    {"Kana", kApiKeyKana, kKeyPlaceInternational2, false},
    {"RightAlt", kApiKeyRightAlt, kKeyPlaceRightAlt, true},
    {"RightSuper", kApiKeyRightSuper, kKeyPlaceRightGui, false},
    {"Menu", kApiKeyMenu, kKeyPlaceApplication, false},
    {"RightControl", kApiKeyRightControl, kKeyPlaceRightControl, true},
    {"F1", kApiKeyF1, kKeyPlaceF1, true},
    {"F2", kApiKeyF2, kKeyPlaceF2, true},
    {"F3", kApiKeyF3, kKeyPlaceF3, true},
    {"F4", kApiKeyF4, kKeyPlaceF4, true},
    {"F5", kApiKeyF5, kKeyPlaceF5, true},
    {"F6", kApiKeyF6, kKeyPlaceF6, true},
    {"F7", kApiKeyF7, kKeyPlaceF7, true},
    {"F8", kApiKeyF8, kKeyPlaceF8, true},
    {"F9", kApiKeyF9, kKeyPlaceF9, true},
    {"F10", kApiKeyF10, kKeyPlaceF10, true},
    {"F11", kApiKeyF11, kKeyPlaceF11, true},
    {"F12", kApiKeyF12, kKeyPlaceF12, true},
    {"F13", kApiKeyF13, kKeyPlaceF13, false},
    {"F14", kApiKeyF14, kKeyPlaceF14, false},
    {"F15", kApiKeyF15, kKeyPlaceF15, false},
    {"PrintScreen", kApiKeyPrintScreen, kKeyPlacePrintScreen, false},
    {"ScrollLock", kApiKeyScrollLock, kKeyPlaceScrollLock, true},
    {"Pause", kApiKeyPause, kKeyPlacePause, true},
    {"Insert", kApiKeyInsert, kKeyPlaceInsert, true},
    {"Home", kApiKeyHome, kKeyPlaceHome, true},
    {"PageUp", kApiKeyPageUp, kKeyPlacePageUp, true},
    {"Delete", kApiKeyDelete, kKeyPlaceDelete, true},
    {"End", kApiKeyEnd, kKeyPlaceEnd, true},
    {"PageDown", kApiKeyPageDown, kKeyPlacePageDown, true},
    {"Up", kApiKeyUp, kKeyPlaceUp, false},
    {"Left", kApiKeyLeft, kKeyPlaceLeft, false},
    {"Right", kApiKeyRight, kKeyPlaceRight, false},
    {"Down", kApiKeyDown, kKeyPlaceDown, false},
    {"NumLock", kApiKeyNumLock, kKeyPlaceNumLock, false},
    {"NumpadDivide", kApiKeyNumpadDivide, kKeyPlaceNumpadDivide, false},
    {"NumpadMultiply", kApiKeyNumpadMultiply, kKeyPlaceNumpadMultiply, false},
    {"NumpadMinus", kApiKeyNumpadMinus, kKeyPlaceNumpadMinus, false},
    {"NumpadPlus", kApiKeyNumpadPlus, kKeyPlaceNumpadPlus, false},
    {"NumpadEnter", kApiKeyNumpadEnter, kKeyPlaceNumpadEnter, true},
    {"NumpadPeriod", kApiKeyNumpadPeriod, kKeyPlaceNumpadPeriod, false},
    {"NumpadEquals", kApiKeyNumpadEquals, kKeyPlaceNumpadEquals, false},
    {"Numpad0", kApiKeyNumpad0, kKeyPlaceNumpad0, false},
    {"Numpad1", kApiKeyNumpad1, kKeyPlaceNumpad1, false},
    {"Numpad2", kApiKeyNumpad2, kKeyPlaceNumpad2, false},
    {"Numpad3", kApiKeyNumpad3, kKeyPlaceNumpad3, false},
    {"Numpad4", kApiKeyNumpad4, kKeyPlaceNumpad4, false},
    {"Numpad5", kApiKeyNumpad5, kKeyPlaceNumpad5, false},
    {"Numpad6", kApiKeyNumpad6, kKeyPlaceNumpad6, false},
    {"Numpad7", kApiKeyNumpad7, kKeyPlaceNumpad7, false},
    {"Numpad8", kApiKeyNumpad8, kKeyPlaceNumpad8, false},
    {"Numpad9", kApiKeyNumpad9, kKeyPlaceNumpad9, false},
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
    if (!PressPhysicalKey(row.place)) return {-1};
    session.clock().AdvanceMs(1);
    char states[256];
    const int result = ApiReadAllKeyStates(states);
    ReleasePhysicalKeys();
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
