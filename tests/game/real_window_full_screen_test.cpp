// The program started full screen ("Yes" to its start-up question, answered through
// VOMUR_MESSAGE_BOX_ANSWER) on a private X server that runs no window manager, as kiosks
// and game cabinets run it: the game's window covers the whole screen, and the 640 x 480
// title is shown whole, scaled twice and centred (the 1280 x 1024 screen leaves 32 black
// rows above and below it). The border pixels of the title screen (dat/title.png, with the
// score panel dat/scb00.png over its right part), scaled, are those shown. Skipped only
// when Xvfb is not installed, and then failed in a CI run.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/screenshot_png.h"
#include "tests/support/child_under_x.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_server.h"
#include "tests/support/x_windows.h"

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr int kScale = 2;
constexpr int kTop = (kScreenHeight - 480 * kScale) / 2;
constexpr int kPanelLeft = 416;  // where the score panel is drawn over the title picture

// An image file's pixels as 0x00RRGGBB; empty when it cannot be read.
WindowPixels ReadPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    WindowPixels read;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return read;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) return read;
    read.width = static_cast<int>(image.width);
    read.height = static_cast<int>(image.height);
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
        read.pixels.push_back(std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2]);
    }
    return read;
}

// A colour as a 16-bit (5-6-5) screen holds it, widened back to 8 bits a channel by
// repeating the high bits.
std::uint32_t ThroughSixteenBits(std::uint32_t rgb) {
    const std::uint32_t r = rgb >> 19 & 0x1F;
    const std::uint32_t g = rgb >> 10 & 0x3F;
    const std::uint32_t b = rgb >> 3 & 0x1F;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// The title screen's border pixels (its first and last rows and columns) that the screen
// shows otherwise than at their place scaled twice and moved down by the band: "x,y" of
// each, at most a few.
std::string BorderMismatches(const WindowPixels& shown, const WindowPixels& title, const WindowPixels& panel) {
    std::ostringstream out;
    int count = 0;
    const auto check = [&](int x, int y) {
        const std::uint32_t want = ThroughSixteenBits(x >= kPanelLeft ? panel.At(x - kPanelLeft, y) : title.At(x, y));
        for (int dy = 0; dy < kScale; ++dy) {
            for (int dx = 0; dx < kScale; ++dx) {
                if (shown.At(x * kScale + dx, kTop + y * kScale + dy) == want) continue;
                if (count++ < 4) out << x << "," << y << " ";
                return;
            }
        }
    };
    for (int x = 0; x < title.width; ++x) {
        check(x, 0);
        check(x, title.height - 1);
    }
    for (int y = 1; y + 1 < title.height; ++y) {
        check(0, y);
        check(title.width - 1, y);
    }
    if (count > 4) out << "and " << count - 4 << " more";
    return out.str();
}

}  // namespace

TEST(RealWindowFullScreen, WithoutAWindowManagerTheWindowCoversTheScreenAndShowsTheWholeTitle) {
    if (!ProgramExists("Xvfb")) return NoXvfb();
    const WindowPixels title = ReadPng(std::filesystem::path(TRELLIGAN_DAT_DIR) / "title.png");
    ASSERT_EQ(title.width, 640);
    ASSERT_EQ(title.height, 480);
    const WindowPixels panel = ReadPng(std::filesystem::path(TRELLIGAN_DAT_DIR) / "scb00.png");
    ASSERT_EQ(panel.width, 640 - kPanelLeft);
    ASSERT_EQ(panel.height, 480);
    ScopedTempDir dir;
    std::filesystem::create_directory_symlink(TRELLIGAN_DAT_DIR, dir.path() / "dat");
    std::filesystem::create_directories(dir.path() / "locks");
    const std::filesystem::path shots = TRELLIGAN_SHOT_DIR;
    std::filesystem::create_directories(shots);
    XServer server("1280x1024x24");
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    XConnection x(server.display());
    ASSERT_NE(x.get(), nullptr);
    // No window manager: no client has the root window's requests redirected to it.
    XWindowAttributes root{};
    ASSERT_NE(XGetWindowAttributes(x.get(), DefaultRootWindow(x.get()), &root), 0);
    ASSERT_EQ(root.all_event_masks & SubstructureRedirectMask, 0);

    ChildProcess game(
        [&] {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("VOMUR_LOCK_DIR", (dir.path() / "locks").c_str(), 1);
            setenv("VOMUR_MESSAGE_BOX_ANSWER", "6", 1);  // Yes
            // The system's X libraries keep a few blocks to the end of a process that used a
            // real display (see real_window_game_test.cpp).
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            execl(TRELLIGAN_PROGRAM, TRELLIGAN_PROGRAM, static_cast<char*>(nullptr));
            return 127;
        },
        {server.display()});

    // The game's window (the one GL draws into, once the 3-D device opens) covering the
    // screen with the whole title in it.
    const auto is_game = [](const std::string& name) { return name == "TRELLIGAN"; };
    Window window = 0;
    WindowGeometry geometry;
    WindowPixels shown;
    std::string mismatches = "no game window";
    const bool covered = WaitUntil(
        [&] {
            for (Window candidate : FindWindows(x.get(), is_game)) {
                if (!ReadWindowGeometry(x.get(), candidate, &geometry)) continue;
                if (geometry.width != kScreenWidth || geometry.height != kScreenHeight) {
                    std::ostringstream seen;
                    seen << "window " << geometry.width << "x" << geometry.height << " at " << geometry.x << ","
                         << geometry.y;
                    mismatches = seen.str();
                    continue;
                }
                shown = GrabWindow(x.get(), candidate);
                if (shown.width != kScreenWidth || shown.height != kScreenHeight) continue;
                mismatches = BorderMismatches(shown, title, panel);
                if (mismatches.empty()) {
                    window = candidate;
                    return true;
                }
            }
            return false;
        });
    if (shown.width > 0) {
        EXPECT_TRUE(WriteScreenshotPng(shots / "full_screen_title.png", shown.width, shown.height, shown.pixels));
    }
    ASSERT_TRUE(covered) << "the title was not shown whole over the screen: " << mismatches;
    EXPECT_EQ(geometry.x, 0);
    EXPECT_EQ(geometry.y, 0);
    // The bands above and below the picture are black.
    for (int col : {0, kScreenWidth / 2, kScreenWidth - 1}) {
        EXPECT_EQ(shown.At(col, 0), 0u);
        EXPECT_EQ(shown.At(col, kTop - 1), 0u);
        EXPECT_EQ(shown.At(col, kTop + 480 * kScale), 0u);
        EXPECT_EQ(shown.At(col, kScreenHeight - 1), 0u);
    }

    // Escape, held until the game has read it, ends the program.
    EXPECT_TRUE(FocusWindow(x.get(), window) && SendKey(x.get(), XK_Escape, true));
    int status = 0;
    EXPECT_TRUE(game.WaitFor(&status)) << "Escape did not end the game";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
