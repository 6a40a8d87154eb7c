// The game benchmarks' shared folder set-up and scripted player.
#include "bench/game_bench_play.h"

#include <cstdlib>
#include <string>

#include "engine/include/vomur.h"
#include "game/game_loop.h"

// mkdtemp fills in the XXXXXX of `pattern` in place, so `pattern` then names the folder it made;
// if it cannot make one, the process ends with status 2 before anything else is set up. The dat
// folder is linked to the built one rather than copied.
std::filesystem::path EnterGameFolder(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::_Exit(2);
    const std::filesystem::path dir = pattern;
    std::filesystem::create_directory_symlink(VOMUR_BENCH_DAT_DIR, dir / "dat");
    std::filesystem::create_directories(dir / "locks");
    std::filesystem::current_path(dir);
    setenv("VOMUR_LOCK_DIR", (dir / "locks").c_str(), 1);
    setenv("VOMUR_MESSAGE_BOX_ANSWER", "7", 1);
    return dir;
}

// Errors are ignored, so a folder that is already gone does not throw. The directory changes first
// so that the removal does not take away the current directory.
void RemoveGameFolder(const std::filesystem::path& dir, const std::filesystem::path& back_to) {
    std::error_code ignored;
    std::filesystem::current_path(back_to, ignored);
    std::filesystem::remove_all(dir, ignored);
}

void SetBotKeys(ScriptedInput& input, const GameVariables& game, int frame) {
    (frame % 3 == 0) ? input.Press(kApiKeyZ) : input.Release(kApiKeyZ);
    // The aim is the active UFO with x from 0 to 400 that has the largest y; on a tie the first
    // one found stays. If there is none, dx is 0 and both arrow keys are released.
    const UfoRecord* aim = nullptr;
    for (const UfoRecord& u : game.ufos) {
        if (u.active && u.x >= 0 && u.x <= 400 && (aim == nullptr || u.y > aim->y)) aim = &u;
    }
    const double dx = aim != nullptr ? aim->x - game.player.x : 0.0;
    // There is a dead zone of 2 either way. For example, a UFO at x 150 with the player at 100
    // gives dx 50, so Right is pressed and Left released; a dx of 2 or -2 releases both.
    dx > 2 ? input.Press(kApiKeyRight) : input.Release(kApiKeyRight);
    dx < -2 ? input.Press(kApiKeyLeft) : input.Release(kApiKeyLeft);
}

int PlayToFirstGo(ScriptedInput& input) {
    RunOneFrame();
    input.Press(kApiKeyZ);
    RunOneFrame();
    input.Release(kApiKeyZ);
    int frame = 1;
    // The bot plays until intro_counter reaches 151. The 1000-frame cap ends the loop if it never
    // does.
    for (; GameView().intro_counter != 151 && frame < 1000; ++frame) {
        SetBotKeys(input, GameView(), frame);
        RunOneFrame();
    }
    return frame;
}
