// What the player is told on standard error when the game runs short of what it needs: the
// data files that did not load (on one line), the sound being off, and a second copy that
// ends at once; and that nothing is said when all is well. The game starts in a child process
// whose standard error goes to a file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "platform/testing/audio_testing.h"
#include "tests/game/game_harness.h"
#include "tests/support/child_under_x.h"
#include "tests/support/engine_link.h"
#include "tests/support/environment_kept.h"
#include "tests/support/x_server.h"

using namespace game_test;

namespace {

namespace fs = std::filesystem;

// Puts standard error into `path` for the rest of the (child) process, in the given locale,
// with the debug output off and SDL's sound driver the dummy one (no sound device).
bool SendStandardErrorTo(const std::string& path) {
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("VOMUR_DEBUG_OUTPUT");
    std::fflush(nullptr);
    std::FILE* err = std::fopen(path.c_str(), "wb");
    return err != nullptr && dup2(fileno(err), STDERR_FILENO) >= 0;
}

// The game folder's dat/ made a folder of its own: every built file linked in, but `name`
// cut short after its first 100 bytes (its header is whole, its data is not), or to half its
// length when `half`.
void TruncateDataFile(const fs::path& game_dir, const std::string& name, bool half = false) {
    const fs::path dat = game_dir / "dat";
    fs::remove(dat);
    fs::create_directory(dat);
    for (const fs::directory_entry& entry : fs::directory_iterator(TRELLIGAN_DAT_DIR)) {
        const std::string file = entry.path().filename().string();
        if (file != name) {
            fs::create_symlink(entry.path(), dat / file);
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(dat / file, std::ios::binary) << bytes.substr(0, half ? bytes.size() / 2 : 100);
    }
}

// Runs the built game in a child, its standard error in `err_path`, its lock files in
// `locks`, its full-screen question answered No and the environment changed as `environment`
// says (a null value unsets the variable); the child's status.
int RunGame(const std::string& err_path, const std::string& locks,
            std::initializer_list<std::pair<const char*, const char*>> environment) {
    return RunInChild([&] {
        if (!SendStandardErrorTo(err_path)) return 2;
        setenv("VOMUR_LOCK_DIR", locks.c_str(), 1);
        setenv("VOMUR_MESSAGE_BOX_ANSWER", "7", 1);
        for (const auto& [name, value] : environment) SetOrUnsetEnvironment(name, value);
        execl(TRELLIGAN_PROGRAM, TRELLIGAN_PROGRAM, static_cast<char*>(nullptr));
        return 127;
    });
}

const char kAllFilesLine[] =
    "Could not load game files: dat/char.png, dat/run.png, dat/bg.png, dat/scb00.png, dat/bg2.png, "
    "dat/title.png, dat/bom00.wav, dat/out00.wav, dat/shot00.wav, dat/metal01.wav, dat/metal00.wav, "
    "dat/ufo00.wav, dat/bari00.wav, dat/atk00.wav, dat/count.wav, dat/bgm00.ogg, dat/gover.ogg, "
    "dat/end.ogg\n";
const char kSoundOffLine[] = "Sound is off: no sound device could be opened.\n";

}  // namespace

TEST(FailureLines, TheGameNamesTheFilesThatDidNotLoadAndSaysWhenTheSoundIsOff) {
    struct Case {
        const char* name;
        bool sound;  // a sound device (the manual one) is there
        std::function<void(const fs::path& game_dir)> prepare;
        std::string err;
    };
    const Case cases[] = {
        {"all is well", true, [](const fs::path&) {}, ""},
        {"no dat/", true, [](const fs::path& dir) { fs::remove(dir / "dat"); }, kAllFilesLine},
        {"bg.png cut short", true, [](const fs::path& dir) { TruncateDataFile(dir, "bg.png"); },
         "Could not load game files: dat/bg.png\n"},
        {"bg.png cut to half", true, [](const fs::path& dir) { TruncateDataFile(dir, "bg.png", true); },
         "Could not load game files: dat/bg.png\n"},
        {"char.png cut short", true, [](const fs::path& dir) { TruncateDataFile(dir, "char.png"); },
         "Could not load game files: dat/char.png\n"},
        {"end.ogg cut short", true, [](const fs::path& dir) { TruncateDataFile(dir, "end.ogg"); },
         "Could not load game files: dat/end.ogg\n"},
        // Every sound fails to load with the sound off: the files are not blamed for it.
        {"no sound device", false, [](const fs::path&) {}, kSoundOffLine},
        {"no sound device, no dat/", false, [](const fs::path& dir) { fs::remove(dir / "dat"); },
         std::string(kSoundOffLine) + kAllFilesLine},
        // With the sound off only the files at fault are named, pictures or sounds.
        {"no sound device, bg.png cut to half", false,
         [](const fs::path& dir) { TruncateDataFile(dir, "bg.png", true); },
         std::string(kSoundOffLine) + "Could not load game files: dat/bg.png\n"},
        {"no sound device, shot00.wav missing", false,
         [](const fs::path& dir) {
             // dat/ made a folder of its own, then the file taken out of it.
             TruncateDataFile(dir, "shot00.wav");
             fs::remove(dir / "dat" / "shot00.wav");
         },
         std::string(kSoundOffLine) + "Could not load game files: dat/shot00.wav\n"},
        {"no sound device, end.ogg cut short", false, [](const fs::path& dir) { TruncateDataFile(dir, "end.ogg"); },
         std::string(kSoundOffLine) + "Could not load game files: dat/end.ogg\n"},
    };
    for (const Case& c : cases) {
        ScopedTempDir streams;
        const std::string err_path = (streams.path() / "stderr").string();
        const int status = RunInChild([&] {
            if (!SendStandardErrorTo(err_path)) return 2;
            // The game's own notice of a missing save file goes to standard output.
            if (std::freopen("/dev/null", "w", stdout) == nullptr) return 4;
            std::optional<ManualAudio> audio;
            if (c.sound) audio.emplace();
            int result = 0;
            {
                GameHarness run;
                c.prepare(run.dir().path());
                // The game plays on whatever did not load.
                result = run.StartUp() == 0 && run.Frame() == 0 ? 0 : 3;
            }
            // Ended here: the leak checker's closing summary would go to standard error.
            std::fflush(nullptr);
            std::_Exit(result);
            return result;
        }, kChildWithExitChecks);
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.name;
        EXPECT_EQ(streams.ReadFile("stderr"), c.err) << c.name;
    }
}

// The program started while a copy of it runs ends at once with status 255, and says why.
TEST(FailureLines, ASecondCopyOfTheProgramSaysTheGameIsAlreadyRunning) {
    // The first copy: the game started in a child, which reports the folder of its lock
    // files and runs until told to quit.
    EngineLink link;
    ASSERT_EQ(link.Open(), 0);
    ChildProcess first(
        [&] {
            ManualAudio audio;  // the first copy has its sound
            GameHarness run;
            if (run.StartUp() != 0) return 2;
            if (!link.Report((run.dir().path() / "locks").string())) return 3;
            link.ServeUntilQuit([](char) {});
            return 0;
        },
        {});
    const std::string locks = link.NextReport();
    ASSERT_FALSE(locks.empty()) << "the first copy did not start";

    ScopedTempDir second_dir;
    const std::string err_path = (second_dir.path() / "stderr").string();
    const int status = RunGame(err_path, locks, {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(second_dir.ReadFile("stderr"), "The game is already running.\n");
    QuitAndExpectCleanExit(link, first);
}

// The game started from a shell that has no display, or one whose display no X server
// answers, ends by itself with status 255 and says why instead of playing on in a window
// nobody sees. Its full-screen question is answered No by the platform itself (nothing else
// answers it here): no helper program is started to show it, and none speaks.
TEST(FailureLines, TheGameStartedWithoutADisplaySaysSoAndEnds) {
    const std::string unanswered = UnansweredDisplay();
    ASSERT_FALSE(unanswered.empty()) << "no free display number";
    const std::string question =
        reinterpret_cast<const char*>(u8"[message box] フルスクリーンで起動しますか？: FULL SCREEN GO (answered 7)\n");
    struct Case {
        const char* name;
        const char* display;  // DISPLAY, or null for none
        std::string err;
    };
    const Case cases[] = {
        {"no DISPLAY", nullptr, question + "No display: DISPLAY is not set.\n"},
        {"DISPLAY that no server answers", unanswered.c_str(),
         question + "Cannot open the display " + unanswered + ".\n"},
    };
    for (const Case& c : cases) {
        ScopedTempDir dir;
        fs::create_directory(dir.path() / "locks");
        const std::string err_path = (dir.path() / "stderr").string();
        const std::string runtime = EmptyRuntimeFolder(dir.path());
        const int status = RunGame(err_path, (dir.path() / "locks").string(),
                                   {{"DISPLAY", c.display},
                                    {"WAYLAND_DISPLAY", nullptr},
                                    {"SDL_VIDEODRIVER", nullptr},
                                    {"VOMUR_MESSAGE_BOX_ANSWER", nullptr},
                                    // The display servers' libraries look here for their
                                    // sockets and find none.
                                    {"XDG_RUNTIME_DIR", runtime.c_str()},
                                    {"LSAN_OPTIONS", "print_suppressions=0"}});
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_EQ(WEXITSTATUS(status), 255) << c.name;
        EXPECT_EQ(dir.ReadFile("stderr"), c.err) << c.name;
    }
}
