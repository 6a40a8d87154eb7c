// Test hooks for the input stand-ins: scripted keys and controllers in place of the
// machine's (set them frame by frame), the rumble and the calls the stand-ins saw, and
// failure of a named creation step, each undone when the object goes away; and physical
// keys pressed where the window system records them.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/input_hooks.h"

class ScriptedInput {
public:
    ScriptedInput();
    ~ScriptedInput();
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    void Press(int key_code);
    void Release(int key_code);
    // Exactly these key codes are down from now on.
    void SetKeys(std::initializer_list<int> key_codes);

    // Returns the controller's joystick identifier.
    int AttachPad(const platform_hooks::ScriptedPad& pad = {});
    void DetachPad(int place);
    void SetPad(int place, const platform_hooks::ScriptedPad& state);

    std::vector<platform_hooks::RumbleRecord> TakeRumble();
    std::vector<std::string> TakeCalls();
};

// While it lives, the named step fails `count` times (negative: every time) after
// `skip` successful calls. Step names: platform/input_hooks.h.
class FailInputStep {
public:
    explicit FailInputStep(const char* step, int count = -1, int skip = 0);
    ~FailInputStep();
    FailInputStep(const FailInputStep&) = delete;
    FailInputStep& operator=(const FailInputStep&) = delete;

private:
    std::string step_;
};

// A key's place on the keyboard: its USB HID usage number (keyboard page), named for the US
// keyboard's key at that place as the usage table names it. On the 106-key Japanese
// keyboard the key right of P, kKeyPlaceLeftBracket, is '@'; the international places hold
// the Japanese keys (1 '\' and '_', 2 katakana/hiragana, 3 yen, 4 convert, 5 no convert).
enum KeyPlace : int {
    kKeyPlaceA = 4,
    kKeyPlaceB = 5,
    kKeyPlaceC = 6,
    kKeyPlaceD = 7,
    kKeyPlaceE = 8,
    kKeyPlaceF = 9,
    kKeyPlaceG = 10,
    kKeyPlaceH = 11,
    kKeyPlaceI = 12,
    kKeyPlaceJ = 13,
    kKeyPlaceK = 14,
    kKeyPlaceL = 15,
    kKeyPlaceM = 16,
    kKeyPlaceN = 17,
    kKeyPlaceO = 18,
    kKeyPlaceP = 19,
    kKeyPlaceQ = 20,
    kKeyPlaceR = 21,
    kKeyPlaceS = 22,
    kKeyPlaceT = 23,
    kKeyPlaceU = 24,
    kKeyPlaceV = 25,
    kKeyPlaceW = 26,
    kKeyPlaceX = 27,
    kKeyPlaceY = 28,
    kKeyPlaceZ = 29,
    kKeyPlace1 = 30,
    kKeyPlace2 = 31,
    kKeyPlace3 = 32,
    kKeyPlace4 = 33,
    kKeyPlace5 = 34,
    kKeyPlace6 = 35,
    kKeyPlace7 = 36,
    kKeyPlace8 = 37,
    kKeyPlace9 = 38,
    kKeyPlace0 = 39,
    kKeyPlaceReturn = 40,
    kKeyPlaceEscape = 41,
    kKeyPlaceBackspace = 42,
    kKeyPlaceTab = 43,
    kKeyPlaceSpace = 44,
    kKeyPlaceMinus = 45,
    kKeyPlaceEquals = 46,
    kKeyPlaceLeftBracket = 47,
    kKeyPlaceRightBracket = 48,
    kKeyPlaceBackslash = 49,
    kKeyPlaceSemicolon = 51,
    kKeyPlaceApostrophe = 52,
    kKeyPlaceGrave = 53,
    kKeyPlaceComma = 54,
    kKeyPlacePeriod = 55,
    kKeyPlaceSlash = 56,
    kKeyPlaceCapsLock = 57,
    kKeyPlaceF1 = 58,
    kKeyPlaceF2 = 59,
    kKeyPlaceF3 = 60,
    kKeyPlaceF4 = 61,
    kKeyPlaceF5 = 62,
    kKeyPlaceF6 = 63,
    kKeyPlaceF7 = 64,
    kKeyPlaceF8 = 65,
    kKeyPlaceF9 = 66,
    kKeyPlaceF10 = 67,
    kKeyPlaceF11 = 68,
    kKeyPlaceF12 = 69,
    kKeyPlacePrintScreen = 70,
    kKeyPlaceScrollLock = 71,
    kKeyPlacePause = 72,
    kKeyPlaceInsert = 73,
    kKeyPlaceHome = 74,
    kKeyPlacePageUp = 75,
    kKeyPlaceDelete = 76,
    kKeyPlaceEnd = 77,
    kKeyPlacePageDown = 78,
    kKeyPlaceRight = 79,
    kKeyPlaceLeft = 80,
    kKeyPlaceDown = 81,
    kKeyPlaceUp = 82,
    kKeyPlaceNumLock = 83,
    kKeyPlaceNumpadDivide = 84,
    kKeyPlaceNumpadMultiply = 85,
    kKeyPlaceNumpadMinus = 86,
    kKeyPlaceNumpadPlus = 87,
    kKeyPlaceNumpadEnter = 88,
    kKeyPlaceNumpad1 = 89,
    kKeyPlaceNumpad2 = 90,
    kKeyPlaceNumpad3 = 91,
    kKeyPlaceNumpad4 = 92,
    kKeyPlaceNumpad5 = 93,
    kKeyPlaceNumpad6 = 94,
    kKeyPlaceNumpad7 = 95,
    kKeyPlaceNumpad8 = 96,
    kKeyPlaceNumpad9 = 97,
    kKeyPlaceNumpad0 = 98,
    kKeyPlaceNumpadPeriod = 99,
    kKeyPlaceApplication = 101,
    kKeyPlaceNumpadEquals = 103,
    kKeyPlaceF13 = 104,
    kKeyPlaceF14 = 105,
    kKeyPlaceF15 = 106,
    kKeyPlaceInternational1 = 135,
    kKeyPlaceInternational2 = 136,
    kKeyPlaceInternational3 = 137,
    kKeyPlaceInternational4 = 138,
    kKeyPlaceInternational5 = 139,
    kKeyPlaceLeftControl = 224,
    kKeyPlaceLeftShift = 225,
    kKeyPlaceLeftAlt = 226,
    kKeyPlaceLeftGui = 227,
    kKeyPlaceRightControl = 228,
    kKeyPlaceRightShift = 229,
    kKeyPlaceRightAlt = 230,
    kKeyPlaceRightGui = 231,
};

// The key at `place` goes down where the window system records its keys (the key states the
// platform keyboard reads while no script is on), without a key event. False when the
// window system keeps no state for that place.
bool PressPhysicalKey(KeyPlace place);
// Every key down where the window system records its keys goes up, with its key-up event
// (the window system's keyboard reset).
void ReleasePhysicalKeys();
