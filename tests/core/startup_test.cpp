// Engine start-up and shutdown end to end, headless: the golden log of a whole run,
// the refusal of a second running copy, a lock folder where no lock file can be made (the
// start runs), injected failures of COM, the window and input (everything undone, a retry
// works), a screen failure after input started (input ended too), and an ignored sound
// failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/app/library_startup.h"
#include "engine/app/window_state.h"
#include "engine/core/core.h"
#include "engine/core/system_block.h"
#include "engine/core/text_log.h"
#include "engine/core/tracked_alloc.h"
#include "engine/include/vomur.h"
#include "engine/input/input.h"
#include "platform/testing/display_testing.h"
#include "platform/window.h"
#include "platform/window_hooks.h"
#include "tests/core/scoped_value.h"
#include "tests/support/child_under_x.h"
#include "tests/support/engine_session.h"
#include "tests/support/engine_testing/core_testing.h"
#include "tests/support/engine_testing/input_testing.h"
#include "tests/support/test_limit.h"

using engine_test::EngineSession;
using engine_test::MaskedLog;

namespace {

const char kDoubleStartLine[] = "二重起動されています、ソフトを終了します\r\n";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Makes the input start-up fail at once while it lives.
class InputStartupFailure {
public:
    explicit InputStartupFailure(bool on) { SetInputStartupFailureForTesting(on ? 1 : 0); }
    ~InputStartupFailure() { SetInputStartupFailureForTesting(0); }
    InputStartupFailure(const InputStartupFailure&) = delete;
    InputStartupFailure& operator=(const InputStartupFailure&) = delete;
};

// Nothing of a failed start-up is left: no window, no lock file, COM and timer released.
void ExpectNothingLeft(bool lock_file_gone = true) {
    const SystemBlock* block = GetSystemBlock();
    EXPECT_EQ(block->initialised, 0);
    EXPECT_EQ(block->initialising, 0);
    EXPECT_EQ(block->com_started, 0);
    EXPECT_EQ(GetMainWindowHandle(), nullptr);
    EXPECT_EQ(block->window.timer_period, 0u);
    EXPECT_EQ(block->window.class_registered, 0);
    const char* class_name = block->settings.class_name[0] != '\0' ? block->settings.class_name : "D123987X";
    if (lock_file_gone) {
        EXPECT_FALSE(std::filesystem::exists(platform_hooks::InstanceLockPath(class_name)));
    }
    EXPECT_EQ(TrackedLiveBlockCount(), 0);
}

// Takes from this process the power to pass over permission bits (root's), so that a
// read-only folder refuses it a new file as it refuses any other user; true when it holds
// no such power afterwards.
bool DropPermissionOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    return syscall(SYS_capset, &header, data) == 0;
}

// A lock folder in which no lock file can be made, and the variable that names it.
struct UnusableLockFolder {
    const char* name;
    const char* variable;  // VOMUR_LOCK_DIR, or XDG_RUNTIME_DIR with VOMUR_LOCK_DIR unset
    const char* folder;    // below the test's folder
    void (*make)(const std::filesystem::path& test_folder);
    bool read_only;  // the folder exists, mode 0500, and the start runs without root's powers
};

void MakeNothing(const std::filesystem::path&) {}
void MakeRegularFile(const std::filesystem::path& test_folder) { std::ofstream(test_folder / "plain") << "x"; }
void MakeReadOnlyFolder(const std::filesystem::path& test_folder) {
    std::filesystem::create_directory(test_folder / "read_only");
    chmod((test_folder / "read_only").c_str(), 0500);
}

const UnusableLockFolder kUnusableLockFolders[] = {
    {"missing folder", "VOMUR_LOCK_DIR", "gone", MakeNothing, false},
    {"missing runtime folder", "XDG_RUNTIME_DIR", "gone", MakeNothing, false},
    {"folder under a regular file", "VOMUR_LOCK_DIR", "plain/locks", MakeRegularFile, false},
    {"read-only folder", "VOMUR_LOCK_DIR", "read_only", MakeReadOnlyFolder, true},
};

// What the start in such a folder gave, as its child's exit status.
enum LockFolderStart {
    kStarted = 0,
    kLockFileMade = 10,  // the case's folder took a file: it tests nothing
    kNotInTheFolder,     // the lock path is elsewhere
    kPowersKept,         // the read-only case could not give up root's powers
    kStartRefused,
    kNoWindow,
    kMessagesFailed,
    kTerminateFailed,
};

const char* Meaning(int exit_status) {
    switch (exit_status) {
        case kStarted: return "started";
        case kLockFileMade: return "the folder took a lock file: the case tests nothing";
        case kNotInTheFolder: return "the lock path is not in the case's folder";
        case kPowersKept: return "could not give up root's power over permission bits";
        case kStartRefused: return "the start was refused";
        case kNoWindow: return "started without a main window";
        case kMessagesFailed: return "the first messages ended the program";
        case kTerminateFailed: return "the shutdown failed";
        default: return "?";
    }
}

}  // namespace

TEST(Startup, WholeRunExitsZeroWithGoldenLog) {
    EngineSession session;
    const int status = RunInChild([] {
        ApiSetWindowTitleText("Vomur");
        if (ApiInitializeLibrary() != 0) return 1;
        for (int frame = 0; frame < 10; ++frame) {
            if (ApiProcessWindowMessages() != 0) return 2;
        }
        if (ApiTerminateLibrary() != 0) return 3;
        return TrackedLiveBlockCount() == 0 ? 0 : 4;
    }, kChildWithExitChecks);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    engine_test::ExpectMatchesGolden(MaskedLog(session.dir().path() / "Log.txt"), "startup_window_mode.log");
}

TEST(Startup, SecondRunningCopyIsRefused) {
    EngineSession session;
    int up[2];
    int go[2];
    ASSERT_EQ(pipe(up), 0);
    ASSERT_EQ(pipe(go), 0);
    std::filesystem::create_directories(session.dir().path() / "first");
    ChildProcess first(
        [&] {
            std::filesystem::current_path(session.dir().path() / "first");
            const int result = ApiInitializeLibrary();
            const char byte = result == 0 ? 'u' : 'x';
            if (write(up[1], &byte, 1) != 1) std::_Exit(5);
            char reply = 0;
            if (read(go[0], &reply, 1) != 1) std::_Exit(6);
            ApiProcessWindowMessages();
            return ApiTerminateLibrary() == 0 && result == 0 ? 0 : 7;
        },
        {});
    pollfd wait_up{up[0], POLLIN, 0};
    ASSERT_EQ(poll(&wait_up, 1, TestWaitMs()), 1);
    char byte = 0;
    ASSERT_EQ(read(up[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'u');

    EXPECT_EQ(ApiInitializeLibrary(), -1);
    const std::string log = MaskedLog(session.dir().path() / "Log.txt");
    EXPECT_TRUE(Contains(log, std::string("ソフトの二重起動検査... ") + kDoubleStartLine)) << log;
    EXPECT_FALSE(Contains(log, "ウインドウクラスを登録します"));
    // The lock file is the first copy's, which still runs.
    ExpectNothingLeft(false);

    ASSERT_EQ(write(go[1], "g", 1), 1);
    const int status = first.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // With the first copy gone the same program starts.
    EXPECT_EQ(ApiInitializeLibrary(), 0);
    EXPECT_EQ(ApiTerminateLibrary(), 0);
}

// Where the lock file cannot be made (the folder, named by VOMUR_LOCK_DIR or by
// XDG_RUNTIME_DIR, is missing, is below a regular file, or is read-only) the search finds no
// other copy running: the start runs with its window, and the folder stays as it was.
TEST(Startup, ALockFileThatCannotBeMadeDoesNotStopTheStart) {
    for (const UnusableLockFolder& c : kUnusableLockFolders) {
        SCOPED_TRACE(c.name);
        EngineSession session;
        c.make(session.dir().path());
        const std::string folder = (session.dir().path() / c.folder).string();
        const int status = RunInChild([&] {
            platform_hooks::SetInstanceLockDirectory("");  // the folder the environment names
            unsetenv("VOMUR_LOCK_DIR");
            setenv(c.variable, folder.c_str(), 1);
            if (c.read_only && !DropPermissionOverride()) return kPowersKept;
            const std::string lock_path = platform_hooks::InstanceLockPath("D123987X");
            if (std::filesystem::path(lock_path).parent_path() != folder) return kNotInTheFolder;
            const int probe = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (probe >= 0) {
                close(probe);
                unlink(lock_path.c_str());
                return kLockFileMade;
            }
            if (ApiInitializeLibrary() != 0) return kStartRefused;
            if (GetMainWindowHandle() == nullptr) return kNoWindow;
            if (ApiProcessWindowMessages() != 0) return kMessagesFailed;
            return ApiTerminateLibrary() == 0 ? kStarted : kTerminateFailed;
        }, kChildWithExitChecks);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), kStarted) << Meaning(WEXITSTATUS(status));
        const std::string log = MaskedLog(session.dir().path() / "Log.txt");
        EXPECT_TRUE(Contains(log, "ソフトの二重起動検査... 二重起動はされていませんでした\r\n")) << log;
        EXPECT_TRUE(Contains(log, "ウインドウクラスを登録します")) << log;
        if (c.read_only) {
            EXPECT_TRUE(std::filesystem::is_empty(folder));
        } else {
            EXPECT_FALSE(std::filesystem::exists(folder));
        }
    }
}

TEST(Startup, InjectedFailuresUndoEverythingAndARetryWorks) {
    struct Case {
        const char* name;
        const char* failing_call;  // platform call to fail, or null for the input start-up
        const char* log_line;
    };
    const Case cases[] = {
        {"com", "CoInitialize", "ＣＯＭの初期化に失敗しました\r\n"},
        {"class", "RegisterClassExA", "ウインドウクラスの登録に失敗しました\r\n"},
        {"window", "CreateWindowExA", "ウインドウの作成に失敗しました\r\n"},
        {"input", nullptr, "ウインドウが破棄されようとしています\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineSession session;
        {
            std::unique_ptr<FailCall> fail;
            if (c.failing_call != nullptr) fail = std::make_unique<FailCall>(c.failing_call);
            const InputStartupFailure fail_input(c.failing_call == nullptr);
            EXPECT_EQ(ApiInitializeLibrary(), -1);
        }
        const std::string log = MaskedLog(session.dir().path() / "Log.txt");
        EXPECT_TRUE(Contains(log, c.log_line)) << log;
        // The failure exit shut the engine down: the allocation list closes the log.
        EXPECT_TRUE(Contains(log, "Alloc memory dump\r\n")) << log;
        ExpectNothingLeft();

        EXPECT_EQ(ApiInitializeLibrary(), 0);
        EXPECT_NE(GetMainWindowHandle(), nullptr);
        EXPECT_EQ(ApiProcessWindowMessages(), 0);
        EXPECT_EQ(ApiTerminateLibrary(), 0);
        ExpectNothingLeft();
    }
}

TEST(Startup, ScreenFailureAfterInputStartedEndsInputToo) {
    EngineSession session(false);
    const int status = RunInChild([] {
        // Full screen on a display that refuses every mode: the screen stage, after input,
        // ends the process through the fatal-error exit.
        RefuseDisplayModes refuse({{640, 480, 16, -1}}, true);
        ApiInitializeLibrary();
        return 1;
    }, kChildWithExitChecks);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    const std::string log = MaskedLog(session.dir().path() / "Log.txt");
    const std::size_t input_up = log.find("T:DirectInput 関連の初期化は正常に終了しました\r\n");
    ASSERT_NE(input_up, std::string::npos) << log;
    const std::size_t fatal = log.find("予期せぬ画面モード変更不能現象が起きました", input_up);
    ASSERT_NE(fatal, std::string::npos) << log;
    const std::size_t input_down = log.find("DirectInput 関連の終了処理... 完了\r\n", fatal);
    EXPECT_NE(input_down, std::string::npos) << log;
    // The fatal exit keeps the screen stage's log indent; input ends before the window goes.
    EXPECT_LT(input_down, log.find("ウインドウが破棄されようとしています\r\n", fatal)) << log;
}

TEST(Startup, SoundFailureIsIgnoredAndRepeatedCallsDoNothing) {
    EngineSession session;
    // Sound has no device here: its start-up fails and the engine still comes up.
    ASSERT_EQ(ApiInitializeLibrary(), 0);
    EXPECT_EQ(GetSystemBlock()->initialised, 1);
    const std::string before = MaskedLog(session.dir().path() / "Log.txt");
    EXPECT_EQ(ApiInitializeLibrary(), 0);
    EXPECT_EQ(MaskedLog(session.dir().path() / "Log.txt"), before);
    EXPECT_EQ(ApiTerminateLibrary(), 0);
    const std::string after = MaskedLog(session.dir().path() / "Log.txt");
    EXPECT_EQ(ApiTerminateLibrary(), 0);
    EXPECT_EQ(MaskedLog(session.dir().path() / "Log.txt"), after);
}

TEST(Startup, ShutdownRestoresTheStartupDirectory) {
    EngineSession session;
    ASSERT_EQ(ApiInitializeLibrary(), 0);
    std::filesystem::create_directories(session.dir().path() / "elsewhere");
    std::filesystem::current_path(session.dir().path() / "elsewhere");
    EXPECT_EQ(ApiTerminateLibrary(), 0);
    EXPECT_EQ(std::filesystem::current_path(), session.dir().path());
}

TEST(Startup, ShutdownEndsEvenWhenAnEarlierCloseWasHeldBack) {
    EngineSession session;
    const ScopedValue<std::int32_t> held_back(GetSystemBlock()->settings.close_does_not_end, 1);
    ASSERT_EQ(ApiInitializeLibrary(), 0);
    const HWND main = GetMainWindowHandle();
    // The user's close is held back: the window stays and the engine goes on.
    platform_hooks::InjectWindowEvent(main, platform_hooks::WindowEvent::kClose);
    EXPECT_EQ(ApiProcessWindowMessages(), 0);
    EXPECT_TRUE(IsWindow(main));
    EXPECT_EQ(GetSystemBlock()->ending, 4);
    GetSystemBlock()->window.close_posted = 1;
    EXPECT_EQ(ApiTerminateLibrary(), 0);
    EXPECT_FALSE(IsWindow(main));
}

TEST(Startup, FatalErrorExitLogsShutsDownAndEndsWithMinusOne) {
    EngineSession session;
    const int status = RunInChild([] {
        if (ApiInitializeLibrary() != 0) return 1;
        FatalErrorExitFormat("致命的な誤り %d", 7);
    }, kChildWithExitChecks);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    const std::string log = MaskedLog(session.dir().path() / "Log.txt");
    const std::size_t message = log.find("T:致命的な誤り 7\r\n");
    ASSERT_NE(message, std::string::npos) << log;
    EXPECT_NE(log.find("T:ウインドウが破棄されようとしています\r\n", message), std::string::npos) << log;
    EXPECT_TRUE(Contains(log, "T:ＣＯＭを終了... 完了\r\n")) << log;
    EXPECT_TRUE(Contains(log, "Alloc memory dump\r\n")) << log;
    EXPECT_FALSE(std::filesystem::exists(platform_hooks::InstanceLockPath("D123987X")));
}
