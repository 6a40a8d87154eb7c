// Window classes: a fixed table of registered classes (name, procedure, cursor...),
// looked up without case, plus the module handle and the icon and cursor tokens.
#include <cstring>

#include "platform/sdl/window_internal.h"
#include "platform/shift_jis.h"
#include "platform/window_hooks.h"

// GetModuleHandleA, LoadIconA and LoadCursorA each hand out the address of one of these records,
// whatever name or instance is asked for.
struct ModuleObject {
    int unused;
};
struct IconObject {
    int kind;  // 1 icon, 2 cursor
};

namespace {

// Classes live in fixed slots; a slot whose used flag is false is free, and RegisterClassExA fills
// the first such slot it finds.
sdl_window::ClassRecord g_classes[sdl_window::kMaxClasses];
// ATOM is 16 bits wide, so after 0xFFFF the counter wraps to 0; RegisterClassExA then starts again
// at kFirstClassAtom.
ATOM g_next_atom = sdl_window::kFirstClassAtom;
ModuleObject g_program_module{0};
IconObject g_icon_token{1};
IconObject g_cursor_token{2};

// A small integer passed in place of a name is an atom: 0xC000 given as a pointer is below
// kAtomLimit and is matched by value.
bool IsAtom(const char* name) { return reinterpret_cast<std::uintptr_t>(name) < sdl_window::kAtomLimit; }

// CP932 names compared without the case of single-byte letters.
bool SameClassName(const char* a, const char* b) {
    // trail marks the second byte of a double-byte character. Such a byte can fall in 'A'..'Z' and
    // must not be folded, or two different characters could compare equal.
    bool trail = false;
    for (;; ++a, ++b) {
        auto x = static_cast<unsigned char>(*a);
        auto y = static_cast<unsigned char>(*b);
        if (!trail) {
            if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
            if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        }
        if (x != y) return false;
        // Once x equals y, a zero here means both names end together.
        if (x == 0) return true;
        // A lead byte makes the next byte a trail. A trail byte resets the flag, so the byte after
        // it starts a new character.
        trail = !trail && IsShiftJisLeadByte(x);
    }
}

}  // namespace

namespace sdl_window {

ClassRecord* ClassAt(int index) {
    if (index < 0 || index >= kMaxClasses || !g_classes[index].used) return nullptr;
    return &g_classes[index];
}

int FindClassIndex(const char* class_name) {
    if (class_name == nullptr) return -1;
    for (int i = 0; i < kMaxClasses; ++i) {
        const ClassRecord& c = g_classes[i];
        if (!c.used) continue;
        // Atoms are compared by number; real names go through the case-folding comparison.
        if (IsAtom(class_name)) {
            if (c.atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(class_name))) return i;
        } else if (SameClassName(c.name.c_str(), class_name)) {
            return i;
        }
    }
    return -1;
}

}  // namespace sdl_window

HINSTANCE GetModuleHandleA(const char* name) { return name == nullptr ? &g_program_module : nullptr; }

HICON LoadIconA(HINSTANCE /*instance*/, const char* /*name*/) { return &g_icon_token; }

HCURSOR LoadCursorA(HINSTANCE /*instance*/, const char* /*name*/) { return &g_cursor_token; }

namespace {

// A class that could not be made gets no window: the lock a search took for it goes.
ATOM RegistrationFailed(const WNDCLASSEXA* window_class) {
    if (window_class != nullptr) sdl_window::LetGoOfClassReservation(window_class->lpszClassName);
    return 0;
}

}  // namespace

ATOM RegisterClassExA(const WNDCLASSEXA* window_class) {
    if (platform_hooks::TakeCallFailure("RegisterClassExA")) return RegistrationFailed(window_class);
    // A refused registration also lets go of any reservation held for the name.
    if (window_class == nullptr || window_class->cbSize != sizeof(WNDCLASSEXA) ||
        window_class->lpfnWndProc == nullptr || window_class->lpszClassName == nullptr ||
        IsAtom(window_class->lpszClassName) || window_class->lpszClassName[0] == '\0') {
        return RegistrationFailed(window_class);
    }
    // A duplicate name returns 0 and leaves the existing class and its reservation untouched.
    if (sdl_window::FindClassIndex(window_class->lpszClassName) >= 0) return 0;  // already registered
    for (auto& c : g_classes) {
        if (c.used) continue;
        // The slot is reset before it is filled, so window_count starts at zero.
        c = sdl_window::ClassRecord{};
        c.used = true;
        c.atom = g_next_atom++;
        if (g_next_atom == 0) g_next_atom = sdl_window::kFirstClassAtom;
        c.name = window_class->lpszClassName;
        c.style = window_class->style;
        c.procedure = window_class->lpfnWndProc;
        c.instance = window_class->hInstance;
        c.icon = window_class->hIcon;
        c.cursor = window_class->hCursor;
        c.background = window_class->hbrBackground;
        return c.atom;
    }
    return RegistrationFailed(window_class);  // table full
}

BOOL UnregisterClassA(const char* class_name, HINSTANCE /*instance*/) {
    const int index = sdl_window::FindClassIndex(class_name);
    if (index < 0) return FALSE;
    sdl_window::ClassRecord& c = g_classes[index];
    // A class still used by a window cannot be unregistered.
    if (c.window_count > 0) return FALSE;
    // The reservation is let go while c.name is still set; the reset on the next line clears it.
    sdl_window::LetGoOfClassReservation(c.name.c_str());
    c = sdl_window::ClassRecord{};
    return TRUE;
}
