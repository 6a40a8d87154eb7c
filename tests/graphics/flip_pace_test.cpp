// The pace of the flip on the manual clock: a frame loop of process messages, clear and
// flip, whatever its frames cost (nothing, less than the 1.4 ms blank, most of a frame)
// and however late its blank waits wake, shows one frame per blank of the engine's 60 Hz
// clock, so N flips take N frames, in every output mode: GDI output in a window and in
// full screen, a front-buffer target (and front and back targets in turn), a real window
// under Xvfb, and Direct3D in a window and in full screen (Mesa's GL on SDL's off-screen
// driver, counted as hardware). A case skips where Xvfb or a GL context it needs is
// missing, except in CI, where it fails.
// Each case runs in a child process of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "engine/d3d/d3d.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/screen/screen_state.h"
#include "engine/include/vomur.h"
#include "platform/testing/display_testing.h"
#include "platform/testing/gl_testing.h"
#include "tests/support/child_under_x.h"
#include "tests/support/engine_session.h"
#include "tests/support/engine_testing/d3d_testing.h"
#include "tests/support/no_gl_context.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_server.h"

namespace {

constexpr std::uint64_t kFrameNs = 16666667;  // the engine's 60 Hz blank
constexpr int kFlips = 60;  // a second of the 60 Hz clock
constexpr int kFrontBuffer = -4;
constexpr int kBackBuffer = -2;
constexpr int kFrontAndBackInTurn = 0;  // a case's target: the front buffer, then the back, ...

enum class Display { kHeadless, kXvfb, kDirect3D };

struct PaceCase {
    const char* name;
    Display display;
    bool window_mode;
    int target;
    std::uint64_t frame_cost_ns;  // the manual clock moves this much between clear and flip
    std::uint64_t late_wake_ns = 0;  // each blank wait wakes this long after its blank began
};

// What the child saw: the output mode it ran in and the blank (the count of 60 Hz frames
// on the manual clock) each flip ended in.
struct Outcome {
    int started = 0;
    int gdi_output = -1;
    int direct3d = -1;
    int failed_flips = 0;
    std::uint64_t first_blank = 0;
    std::uint64_t blanks[kFlips] = {};
};

void PrintTo(const PaceCase& c, std::ostream* out) { *out << c.name; }

class FlipPace : public ::testing::TestWithParam<PaceCase> {};

int RunLoop(const PaceCase& c, const std::string& outcome_file) {
    Outcome outcome;
    {
        engine_test::EngineSession session(c.window_mode);
        const LateBlankWaits late_waits(c.late_wake_ns);
        if (ApiInitializeLibrary() == 0) {
            outcome.started = 1;
            outcome.gdi_output = GetScreenState()->gdi_output;
            outcome.direct3d = IsDirect3DUp();
            ApiChooseDrawTarget(c.target == kFrontAndBackInTurn ? kBackBuffer : c.target);
            // The first flip finds the blank whatever the clock read at start-up.
            if (ApiFlipScreen() != 0) ++outcome.failed_flips;
            outcome.first_blank = session.clock().Nanoseconds() / kFrameNs;
            for (int i = 0; i < kFlips; ++i) {
                if (c.target == kFrontAndBackInTurn) ApiChooseDrawTarget(i % 2 == 0 ? kFrontBuffer : kBackBuffer);
                ApiProcessWindowMessages();
                ApiClearDrawTarget();
                session.clock().AdvanceNs(c.frame_cost_ns);
                if (ApiFlipScreen() != 0) ++outcome.failed_flips;
                outcome.blanks[i] = session.clock().Nanoseconds() / kFrameNs;
            }
            ApiTerminateLibrary();
        }
    }
    std::ofstream(outcome_file, std::ios::binary).write(reinterpret_cast<const char*>(&outcome), sizeof outcome);
    return 0;
}

TEST_P(FlipPace, EachFlipShowsInTheNextBlank) {
    const PaceCase& c = GetParam();
    std::string display;
    std::optional<XServer> server;
    if (c.display == Display::kXvfb) {
        if (!ProgramExists("Xvfb")) return NoXvfb();
        server.emplace();
        ASSERT_FALSE(server->display().empty()) << "Xvfb did not start";
        display = server->display();
    }
    ScopedTempDir out;
    const std::string outcome_file = (out.path() / "outcome").string();
    const int status = RunInChild(
        [&] {
            if (c.display == Display::kDirect3D) {
                // GL needs the off-screen driver (the dummy driver carries none), and Mesa's
                // GL on the CPU counts as the hardware device the engine takes.
                setenv("SDL_VIDEODRIVER", "offscreen", 1);
                platform_hooks::CountCpuGlAsHardware(true);
                SetDirect3DRendererEnabled(1);
            } else {
                SetDirect3DRendererEnabled(0);
            }
            return RunLoop(c, outcome_file);
        },
        {display});
    ASSERT_EQ(status, 0);
    Outcome outcome;
    std::ifstream in(outcome_file, std::ios::binary);
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(&outcome), sizeof outcome)) << "the child wrote no outcome";
    ASSERT_EQ(outcome.started, 1) << "the engine did not start";
    if (c.display == Display::kDirect3D) {
        if (outcome.direct3d != 1) return NoGlContext("no GL context for Direct3D on the off-screen driver");
        EXPECT_EQ(outcome.gdi_output, 0);
    } else {
        EXPECT_EQ(outcome.direct3d, 0);
        EXPECT_EQ(outcome.gdi_output, 1);
    }
    EXPECT_EQ(outcome.failed_flips, 0);
    for (int i = 0; i < kFlips; ++i) {
        ASSERT_EQ(outcome.blanks[i], outcome.first_blank + i + 1) << "flip " << i + 1 << " of " << kFlips;
    }
}

// Frame costs: nothing; 1 ms, inside the 1.4 ms blank; 10 ms, most of a frame. A wait that
// woke 13.5 ms late followed by a frame of 3.5 ms puts the next flip 0.3 ms into the next
// blank, 3 to 4 ms (by the millisecond clock) after that wait ended: that blank was not had,
// and the flip shows in it.
INSTANTIATE_TEST_SUITE_P(
    OutputModes, FlipPace,
    ::testing::Values(PaceCase{"WindowGdi", Display::kHeadless, true, kBackBuffer, 0},
                      PaceCase{"WindowGdiFrameOf1ms", Display::kHeadless, true, kBackBuffer, 1000000},
                      PaceCase{"WindowGdiFrameOf10ms", Display::kHeadless, true, kBackBuffer, 10000000},
                      PaceCase{"WindowGdiWaitsWakeLate", Display::kHeadless, true, kBackBuffer, 3500000, 13500000},
                      PaceCase{"FullScreenGdi", Display::kHeadless, false, kBackBuffer, 0},
                      PaceCase{"FrontBufferTarget", Display::kHeadless, true, kFrontBuffer, 0},
                      PaceCase{"FrontAndBackTargetsInTurn", Display::kHeadless, true, kFrontAndBackInTurn, 0},
                      PaceCase{"RealWindowUnderXvfb", Display::kXvfb, true, kBackBuffer, 0},
                      PaceCase{"RealWindowUnderXvfbFrameOf1ms", Display::kXvfb, true, kBackBuffer, 1000000},
                      PaceCase{"Direct3DWindow", Display::kDirect3D, true, kBackBuffer, 0},
                      PaceCase{"Direct3DFullScreen", Display::kDirect3D, false, kBackBuffer, 0}),
    [](const ::testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.name); });

}  // namespace
