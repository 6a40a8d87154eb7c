// A full-screen window on an X display where no window manager runs (a bare X server, as
// kiosks and game cabinets are run): nobody there answers SDL's request to make a window
// full screen, so the window would keep its place and size while everything drawn into
// it is sized for the whole screen. There the window asks the X server itself to cover
// the screen, which a server carries out at once for a client's own window.
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>

#include "platform/sdl/window_internal.h"

namespace sdl_window {

void CoverScreenWhereUnmanaged(const WindowRecord& record) {
    if (!record.full_screen || record.sdl == nullptr) return;
    SDL_Rect screen{};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(record.sdl)), &screen) != 0 || screen.w <= 0 ||
        screen.h <= 0) {
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(record.sdl, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    ::Display* display = info.info.x11.display;
    const ::Window window = info.info.x11.window;
    XWindowAttributes own{};
    if (XGetWindowAttributes(display, window, &own) == 0) return;
    // A window manager is the client that has the requests made on the root window's
    // children redirected to itself; while one runs, it places the windows.
    XWindowAttributes root{};
    if (XGetWindowAttributes(display, own.root, &root) == 0 || (root.all_event_masks & SubstructureRedirectMask) != 0) {
        return;
    }
    XMoveResizeWindow(display, window, screen.x, screen.y, static_cast<unsigned>(screen.w),
                      static_cast<unsigned>(screen.h));
    XFlush(display);
}

}  // namespace sdl_window
