// The message box on an X server that starts over whenever its last client leaves (Xvfb's
// own default, as under xvfb-run): a program asks its question many times in a row, and
// every time the box is shown, and the server never starts over while the program asks.
// The test watches the screen through the file the server keeps it in and connects only
// while a box is up, to answer it (Escape) and to paint the root window a colour of its
// own, which the server's starting over would turn black again. Its connection is the
// last to go before the next question is asked. Skipped only when Xvfb is not installed,
// and then failed in a CI run.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"
#include "tests/support/child_under_x.h"
#include "tests/support/pipe_lines.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_server.h"
#include "tests/support/x_windows.h"

namespace {

// Enough boxes that a box missed once in twenty shows almost surely (0.95^60 < 5 %).
constexpr int kBoxes = 60;
constexpr char kCaption[] = "Question on a resetting server";
// The root window's colour while the server has not started over since the test set it.
constexpr std::uint32_t kRootMark = 0x204060;

int CountPixels(const WindowPixels& screen, std::uint32_t colour) {
    int count = 0;
    for (std::uint32_t p : screen.pixels) count += p == colour;
    return count;
}

// Something other than the root window (black, or marked) is on the screen.
bool SomethingShown(const WindowPixels& screen) {
    return static_cast<std::size_t>(CountPixels(screen, 0) + CountPixels(screen, kRootMark)) < screen.pixels.size();
}

}  // namespace

TEST(MessageBoxOnResettingServer, EveryBoxOfARowIsShownAndTheServerNeverStartsOver) {
    if (!ProgramExists("Xvfb")) return NoXvfb();
    ScopedTempDir dir;
    const std::string screen_folder = (dir.path() / "screen").string();
    std::filesystem::create_directory(screen_folder);
    XServer server(XServerOptions{"640x480x24", true, screen_folder});
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";

    const std::string empty_folder = (dir.path() / "empty").string();
    std::filesystem::create_directory(empty_folder);
    int answers[2];
    int next[2];
    ASSERT_EQ(pipe(answers), 0);
    ASSERT_EQ(pipe(next), 0);
    ChildProcess program(
        [&] {
            unsetenv("VOMUR_MESSAGE_BOX_ANSWER");
            // SDL's own box: the helper program SDL would otherwise hand the box to (found
            // on PATH) starts programs of its own that stay connected to the server.
            setenv("PATH", empty_folder.c_str(), 1);
            for (int i = 0; i < kBoxes; ++i) {
                char go = 0;
                if (read(next[0], &go, 1) != 1) return 2;
                const std::string line = std::to_string(MessageBoxA(nullptr, "Go on?", kCaption, MB_YESNO)) + "\n";
                if (write(answers[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 3;
            }
            return 0;
        },
        {server.display()});

    std::vector<int> not_shown;
    std::vector<int> started_over_before;
    std::vector<std::string> answered;
    for (int i = 0; i < kBoxes; ++i) {
        ASSERT_EQ(write(next[1], "n", 1), 1);
        // Either the box shows on the screen, or the question comes back unasked.
        WindowPixels screen;
        ASSERT_TRUE(WaitUntil([&] { return LineWaiting(answers[0]) || SomethingShown(screen = ReadScreenFile(screen_folder)); }))
            << "box " << i << ": neither shown nor answered";
        if (i > 0 && CountPixels(screen, kRootMark) == 0) started_over_before.push_back(i);
        if (LineWaiting(answers[0])) {
            not_shown.push_back(i);
            answered.push_back(ReadLine(answers[0]));
            continue;
        }
        const auto x = std::make_unique<XConnection>(server.display());
        ASSERT_NE(x->get(), nullptr) << "box " << i;
        Display* display = x->get();
        const Window root = DefaultRootWindow(display);
        XSetWindowBackground(display, root, kRootMark);
        XClearWindow(display, root);
        XSync(display, False);
        const auto is_box = [](const std::string& title) { return title == kCaption; };
        ASSERT_NE(WaitForWindow(display, is_box), 0u) << "box " << i << ": something else on the screen";
        // The box may take a moment to listen to its keys: Escape, then a second for it to
        // go, until it has gone.
        ASSERT_TRUE(WaitUntil([&] {
            const std::vector<Window> boxes = FindWindows(display, is_box);
            if (boxes.empty()) return true;
            if (TypeKeyInto(display, boxes.front(), XK_Escape)) {
                WaitUntil([&] { return FindWindows(display, is_box).empty(); }, 1000);
            }
            return false;
        })) << "box " << i << " did not go";
        answered.push_back(ReadLine(answers[0]));
        // The test's connection ends here, the last but the program's, just before the
        // next question.
    }
    int status = 0;
    ASSERT_TRUE(program.WaitFor(&status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(not_shown, std::vector<int>{}) << "boxes answered without being shown";
    EXPECT_EQ(started_over_before, std::vector<int>{}) << "boxes before which the server started over";
    // Escape answers No, as a box without a display does.
    EXPECT_EQ(answered, std::vector<std::string>(kBoxes, std::to_string(IDNO)));
}
