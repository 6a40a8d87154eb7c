// A game that ends the engine and starts it again in the same process gets the start it got
// the first time: the second run writes the first's log line for line (stamps masked) and
// makes colour values in the same format, since nothing the first start found out about the
// screen outlives its end; a screen mode asked for before the first start is kept for the
// second, its refresh rate too: a rate the display refused at the first start (which then
// ran at the display's default) is asked for again, and taken, at the second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/graphics/graphics.h"
#include "engine/graphics/screen/screen_state.h"
#include "engine/include/vomur.h"
#include "platform/ddraw.h"
#include "platform/testing/display_testing.h"
#include "tests/support/engine_session.h"

using engine_test::EngineSession;
using engine_test::MaskedLog;
using engine_test::SplitLines;

namespace {

struct GameRun {
    std::vector<std::string> log;  // stamps and the free memory masked
    std::uint32_t colour = 0;      // ApiMakeColorValue(10, 20, 30) while running
    int refresh_rate = -1;         // the display's while running (0: its default)
};

// The machine's free memory, logged at each start, changes between two starts by itself:
// its figure is masked, the rest of its line kept.
std::string MaskFreeMemory(std::string line) {
    const std::string label = "空きメモリ領域:";
    const std::size_t at = line.find(label);
    if (at == std::string::npos) return line;
    const std::size_t figure = at + label.size();
    const std::size_t end = line.find("MB", figure);
    if (end != std::string::npos) line.replace(figure, end - figure, "{free}");
    return line;
}

// One run of a game: start, a colour value, a flip, end; with the log it wrote (each start
// makes Log.txt afresh).
GameRun StartAndEnd() {
    GameRun run;
    EXPECT_EQ(ApiInitializeLibrary(), 0);
    run.colour = ApiMakeColorValue(10, 20, 30);
    DDSURFACEDESC2 mode{};
    mode.dwSize = sizeof mode;
    if (SUCCEEDED(GetScreenState()->direct_draw->GetDisplayMode(&mode))) {
        run.refresh_rate = static_cast<int>(mode.dwRefreshRate);
    }
    EXPECT_EQ(ApiChooseDrawTarget(-2), 0);
    EXPECT_EQ(ApiFlipScreen(), 0);
    EXPECT_EQ(ApiTerminateLibrary(), 0);
    for (const std::string& line : SplitLines(MaskedLog("Log.txt"))) run.log.push_back(MaskFreeMemory(line));
    return run;
}

struct SecondStartCase {
    const char* name;
    bool window_mode;
    // The screen mode asked for before the first start (-1 each: none asked), and the line
    // with which each start first sets its mode.
    int width;
    int height;
    int bits;
    int refresh_rate;
    const char* mode_line;
    // True: the display refuses the asked mode at the asked rate during the first run.
    bool first_run_refuses_rate;
    // The display's refresh rate during the first run and the second.
    int first_rate;
    int second_rate;
};

// A window leaves the display in the desktop's mode, at its 60 Hz.
const SecondStartCase kSecondStartCases[] = {
    {"Defaults", true, -1, -1, -1, -1, "T:\t\t画面モードの変更処理を開始します 640 x 480  16 bit \r\n", false, 60, 60},
    {"AskedBeforeTheStart", true, 800, 600, 32, -1, "T:\t\t画面モードの変更処理を開始します 800 x 600  32 bit \r\n",
     false, 60, 60},
    {"RefreshRateRefusedAtTheFirstStart", false, 800, 600, 32, 60,
     "T:\t\t画面モードの変更処理を開始します 800 x 600  32 bit \r\n", true, 0, 60},
};

void PrintTo(const SecondStartCase& c, std::ostream* out) { *out << c.name; }

class SecondStart : public ::testing::TestWithParam<SecondStartCase> {};

TEST_P(SecondStart, RunsAsTheFirstDid) {
    const SecondStartCase& c = GetParam();
    EngineSession session(c.window_mode);
    ASSERT_EQ(ChangeScreenMode(c.width, c.height, c.bits, 0, c.refresh_rate), 0);
    std::optional<RefuseDisplayModes> refused;
    if (c.first_run_refuses_rate) {
        refused.emplace(std::vector<platform_hooks::RefusedMode>{{c.width, c.height, c.bits, c.refresh_rate}});
    }
    const GameRun first = StartAndEnd();
    refused.reset();
    const GameRun second = StartAndEnd();
    EXPECT_EQ(first.refresh_rate, c.first_rate);
    EXPECT_EQ(second.refresh_rate, c.second_rate);
    ASSERT_GT(first.log.size(), 20u);
    const std::string mode_begins = "T:\t\t画面モードの変更処理を開始します ";
    const auto mode = std::find_if(first.log.begin(), first.log.end(), [&](const std::string& line) {
        return line.starts_with(mode_begins);
    });
    ASSERT_NE(mode, first.log.end());
    EXPECT_EQ(*mode, c.mode_line);
    EXPECT_NE(first.colour, 0u);
    EXPECT_EQ(second.colour, first.colour);
    for (std::size_t i = 0; i < first.log.size() && i < second.log.size(); ++i) {
        EXPECT_EQ(second.log[i], first.log[i]) << "line " << i + 1;
    }
    EXPECT_EQ(second.log.size(), first.log.size());
}

INSTANTIATE_TEST_SUITE_P(Screen, SecondStart, ::testing::ValuesIn(kSecondStartCases),
                         [](const ::testing::TestParamInfo<SecondStartCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
