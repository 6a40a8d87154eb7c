// The folder, screenshots and window reads of the movie room's real-window tests.
#include "tests/movie/real_window_run.h"

#include <cstdio>
#include <fstream>

namespace movie_test {
namespace {

// Makes the folder "locks" in `dir`: its path.
std::string MakeLockFolder(const ScopedTempDir& dir) {
    std::filesystem::create_directories(dir.path() / "locks");
    return (dir.path() / "locks").string();
}

}  // namespace

// locks_ is built after dir_ exists, so the lock folder lies inside the temporary folder.
RealWindowFolder::RealWindowFolder()
    : shots_(std::filesystem::current_path()), locks_(MakeLockFolder(dir_)) {}

void RealWindowFolder::SaveScreenshot(const WindowPixels& screen, const std::string& name,
                                      const std::string& what) const {
    const std::string path = (shots_ / name).string();
    {
        // The inner scope closes the stream, so the file is flushed before its path is printed.
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << screen.width << " " << screen.height << "\n255\n";
        for (std::uint32_t p : screen.pixels) {
            // Each 0x00RRGGBB pixel is written as bytes R, G, B; for example, 0x00FF8000 gives FF
            // 80 00.
            const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
            out.write(rgb, 3);
        }
    }
    std::printf("screenshot %s: %s\n", what.c_str(), path.c_str());
}

void RealWindowTest::SetUp() {
    // NoXvfb ends the setup early, with the folder and the server left unset.
    if (!ProgramExists("Xvfb")) return NoXvfb();
    folder_.emplace();
    server_.emplace();
    // An empty display name means the server did not come up.
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
    ASSERT_EQ(link_.Open(), 0);
}

void RealWindowTest::FindEngineWindow() {
    // The connection is opened on the first call and reused by later calls.
    if (!x_) x_.emplace(server_->display());
    ASSERT_NE(x_->get(), nullptr);
    window_ = WaitForWindowTitled(x_->get(), "Vomur");
    ASSERT_NE(window_, 0u) << "no window titled Vomur";
}

WindowPixels RealWindowTest::ReadWindowUntil(const std::function<bool(const WindowPixels&)>& right) {
    WindowPixels screen;
    WaitUntil(
        [&] {
            // Each attempt replaces `screen`, so the last grab is returned even when `right` never
            // held.
            screen = GrabWindow(x_->get(), window_);
            return right(screen);
        });
    return screen;
}

}  // namespace movie_test
