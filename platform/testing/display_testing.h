// Test hooks for the screen: capture of every frame shown in a window, lost surfaces,
// refused display modes, failing surface locks, an X1R5G5B5 16-bit display, video memory
// and blank waits that wake late, each undone when the object goes away; and the display
// probe's answer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display_hooks.h"

// Records every picture shown in a window while it lives.
class PresentCapture {
public:
    PresentCapture();
    ~PresentCapture();
    PresentCapture(const PresentCapture&) = delete;
    PresentCapture& operator=(const PresentCapture&) = delete;

    // The frames shown since the last call, oldest first.
    std::vector<platform_hooks::PresentedFrame> Take();
};

// The display refuses the listed modes (or all but 640 x 480 x 16 at the default rate)
// while it lives.
class RefuseDisplayModes {
public:
    RefuseDisplayModes(const std::vector<platform_hooks::RefusedMode>& modes, bool all_but_default = false);
    ~RefuseDisplayModes();
    RefuseDisplayModes(const RefuseDisplayModes&) = delete;
    RefuseDisplayModes& operator=(const RefuseDisplayModes&) = delete;
};

// Every live DirectDraw surface is lost until restored.
inline void LoseAllDirectDrawSurfaces() { platform_hooks::MakeDirectDrawSurfacesLost(); }

// Surface locks (of system-memory and YUV surfaces) fail (DDERR_SURFACEBUSY) once
// `successes` more have succeeded, while it lives.
class FailSurfaceLocks {
public:
    explicit FailSurfaceLocks(int successes = 0);
    ~FailSurfaceLocks();
    FailSurfaceLocks(const FailSurfaceLocks&) = delete;
    FailSurfaceLocks& operator=(const FailSurfaceLocks&) = delete;
};

// The display's 16-bit modes are X1R5G5B5 while it lives (make it before start-up).
class SixteenBitDisplayAs555 {
public:
    SixteenBitDisplayAs555();
    ~SixteenBitDisplayAs555();
    SixteenBitDisplayAs555(const SixteenBitDisplayAs555&) = delete;
    SixteenBitDisplayAs555& operator=(const SixteenBitDisplayAs555&) = delete;
};

// The display has video memory while it lives (make it before start-up): surfaces asked
// for in video memory or for the 3-D device report DDSCAPS_VIDEOMEMORY.
class DisplayWithVideoMemory {
public:
    DisplayWithVideoMemory();
    ~DisplayWithVideoMemory();
    DisplayWithVideoMemory(const DisplayWithVideoMemory&) = delete;
    DisplayWithVideoMemory& operator=(const DisplayWithVideoMemory&) = delete;
};

// Every wait for a vertical blank's beginning or end (a flip's, or one asked for) wakes
// `late_ns` after that moment while it lives, as on a machine too busy to wake the waiter
// on time.
class LateBlankWaits {
public:
    explicit LateBlankWaits(std::uint64_t late_ns);
    ~LateBlankWaits();
    LateBlankWaits(const LateBlankWaits&) = delete;
    LateBlankWaits& operator=(const LateBlankWaits&) = delete;
};

// What the platform's display probe answers now, as a window's video start and a message box
// ask it: true when video is up on a driver with a display or, before that, when the X
// server (DISPLAY) or the Wayland compositor (WAYLAND_DISPLAY, under XDG_RUNTIME_DIR unless
// absolute) the environment names takes a connection, tried again while it refuses: for
// seconds while the X server drops connections as it starts over, for well under a second
// otherwise. The X connection is kept until a window is made, and opened afresh when its
// server has gone.
bool DisplayAnswersForTesting();
