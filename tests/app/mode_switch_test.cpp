// A running engine switched from its window to full screen and back by Alt+Enter, as a
// player does: after each switch the mode, the main window's client size and a pixel
// drawn and flipped to the screen are as the mode wants them. The window is 1.5 times the
// screen, so full screen (the screen's own size, scaled by the window system) and the
// window differ in client size.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/system_block.h"
#include "engine/core/window_queries.h"
#include "engine/include/vomur.h"
#include "platform/testing/display_testing.h"
#include "platform/testing/window_testing.h"
#include "platform/window.h"
#include "platform/window_hooks.h"
#include "tests/core/scoped_value.h"
#include "tests/support/engine_session.h"

using engine_test::EngineSession;

namespace {

// Presses and releases Enter with Alt held, then lets the engine handle its messages
// until the switch asked for has run (the request made while one round reads the keys
// is carried out by the next).
void PressAltEnter(HWND main) {
    ASSERT_TRUE(platform_hooks::InjectKeyEvent(main, VK_RETURN, true, true));
    ASSERT_TRUE(platform_hooks::InjectKeyEvent(main, VK_RETURN, false, true));
    for (int round = 0; round < 3; ++round) ASSERT_EQ(ApiProcessWindowMessages(), 0);
}

}  // namespace

TEST(ModeSwitch, AltEnterSwitchesARunningEngineToFullScreenAndBack) {
    EngineSession session;
    FakeDesktopSize desktop(1920, 1080);
    SystemBlock* block = GetSystemBlock();
    const ScopedValue<double> scale(block->settings.window_scale, 1.5);
    const ScopedValue<std::int32_t> permitted(block->settings.mode_change_permitted, 1);
    ASSERT_EQ(ApiInitializeLibrary(), 0);
    const HWND main = GetMainWindowHandle();
    ASSERT_NE(main, nullptr);
    PresentCapture capture;

    struct Step {
        const char* name;
        int window_mode;
        int client_width;
        int client_height;
    };
    const Step steps[] = {
        {"the window at start", 1, 960, 720},
        {"full screen", 0, 640, 480},
        {"the window again", 1, 960, 720},
    };
    const std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
    for (int i = 0; i < 3; ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(step.name);
        if (i > 0) PressAltEnter(main);
        EXPECT_EQ(block->settings.window_mode, step.window_mode);
        platform_hooks::WindowSystemState state{};
        ASSERT_TRUE(platform_hooks::WindowSystemGeometry(main, &state));
        EXPECT_EQ(state.full_screen, step.window_mode == 0);
        RECT client{};
        ASSERT_TRUE(GetClientRect(main, &client));
        EXPECT_EQ(client.right - client.left, step.client_width);
        EXPECT_EQ(client.bottom - client.top, step.client_height);

        // A filled square at (200, 100)-(240, 140) of the 640 x 480 screen, flipped; the
        // picture shown is the client area, the screen scaled to fill it.
        capture.Take();
        const std::uint32_t colour = colours[i];
        ASSERT_EQ(ApiChooseDrawTarget(-2), 0);
        ASSERT_EQ(ApiClearDrawTarget(), 0);
        ASSERT_EQ(ApiDrawRectangle(200, 100, 240, 140,
                                   ApiMakeColorValue(colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF), 1),
                  0);
        ASSERT_EQ(ApiFlipScreen(), 0);
        const std::vector<platform_hooks::PresentedFrame> frames = capture.Take();
        ASSERT_FALSE(frames.empty());
        const platform_hooks::PresentedFrame& shown = frames.back();
        EXPECT_EQ(shown.window, main);
        ASSERT_EQ(shown.width, step.client_width);
        ASSERT_EQ(shown.height, step.client_height);
        const auto at = [&](int x, int y) {
            return shown.pixels[static_cast<std::size_t>(y * step.client_height / 480) * shown.width +
                                static_cast<std::size_t>(x * step.client_width / 640)];
        };
        EXPECT_EQ(at(220, 120), colour);
        EXPECT_EQ(at(260, 120), 0u);
    }
    EXPECT_EQ(ApiTerminateLibrary(), 0);
}
