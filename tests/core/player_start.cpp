// The tests' player start on a real X server: see player_start.h. Relies on the counting
// `connect`, the tests' X helpers and POSIX descriptors.
#include "tests/core/player_start.h"

#include <X11/keysym.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/core/refused_x_connection.h"
#include "tests/support/pipe_lines.h"
#include "tests/support/x_windows.h"

namespace {

std::string MadeFolder(const std::filesystem::path& path) {
    std::filesystem::create_directories(path);
    return path.string();
}

}  // namespace

StartFolders::StartFolders() : empty(MadeFolder(dir.path() / "empty")), locks(MadeFolder(dir.path() / "locks")) {}

bool SetUpAsAPlayer(const std::string& err_path, const std::string& empty_folder) {
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || dup2(err, STDERR_FILENO) < 0) return false;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // No video driver asked for by name, and no runtime folder, where the Wayland library,
    // were it tried, would say it misses one.
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("VOMUR_MESSAGE_BOX_ANSWER");
    setenv("PATH", empty_folder.c_str(), 1);
    return true;
}

std::string StartReport(int started) { return (started == 0 ? "u " : "x ") + std::to_string(XOpeningsMade()) + "\n"; }

bool AnswerQuestionUntilReported(Display* display, const std::string& caption, int report_fd) {
    bool answered = false;
    const auto is_question = [&](const std::string& title) { return title == caption; };
    WaitUntil([&] {
        if (LineWaiting(report_fd)) return true;
        const std::vector<Window> questions = FindWindows(display, is_question);
        if (!questions.empty() && TypeKeyInto(display, questions.front(), XK_Escape)) {
            answered = true;
            // The box may take a moment to go.
            WaitUntil([&] { return FindWindows(display, is_question).empty(); }, 1000);
        }
        return false;
    });
    return answered;
}
