// Loads of a sound file through the engine's public entry in a child of the test: the body
// of a child that loads one file, with or without a sound device, and writes what the load
// gave for its parent to compare; the whole of such a child, with a device; and a child that
// loads one file again and again.
#pragma once

#include <sys/wait.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/include/vomur.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/child_under_x.h"
#include "tests/support/engine_session.h"

// Starts the engine (on the manual audio device when `device`; without it the dummy driver
// is refused, so there is no device), loads `name` from the folder the child runs in and
// writes to `result_path` the load's answer ("-1", "-2"), or "handle <frames>" for a handle
// that plays and "silent handle <frames>" for one that does not. Answers the child's status:
// 0 when every step went through, 3 when the engine did not start, 5 when it did not end.
inline int LoadSoundAndWriteResult(const char* name, bool device, const std::string& result_path) {
    std::optional<ManualAudio> audio;
    if (device) audio.emplace();
    if (ApiInitializeLibrary() != 0) return 3;
    const int handle = ApiLoadSoundFile(name, 1, -1);
    std::string result = std::to_string(handle);
    if (handle >= 0) {
        const bool plays = ApiPlaySoundHandle(handle, 1, 1) == 0 && CheckSoundHandlePlaying(handle) == 1;
        result = (plays ? "handle " : "silent handle ") + std::to_string(GetSoundTotalSamples(handle));
    }
    std::ofstream(result_path) << result;
    return ApiTerminateLibrary() == 0 ? 0 : 5;
}

namespace sound_test {

// Loads `file` from the session's folder through the public entry, with the engine running,
// and holds the load to its answer (where it `loads`, a handle with a sound device and
// kApiSoundFileReadableWithoutDevice without; -1 where it does not) and to the lines it adds
// to the log, `log`.
inline void ExpectLoadAnswer(engine_test::EngineSession& session, const char* file, int buffer_count, bool loads,
                             bool with_device, const std::string& log) {
    const std::string before = engine_test::MaskedLog(session.dir().path() / "Log.txt");
    const int result = ApiLoadSoundFile(file, buffer_count, -1);
    if (!loads) {
        EXPECT_EQ(result, -1);
    } else if (with_device) {
        EXPECT_GT(result, 0);
    } else {
        EXPECT_EQ(result, kApiSoundFileReadableWithoutDevice);
    }
    const std::string after = engine_test::MaskedLog(session.dir().path() / "Log.txt");
    ASSERT_EQ(after.compare(0, before.size(), before), 0) << "the log was rewritten";
    EXPECT_EQ(after.substr(before.size()), log);
}

// The load of `file` through the public entry in a child, with a sound device: "-1", or
// "handle <frames>" for a handle that plays (as LoadSoundAndWriteResult writes it); "status
// <n>" when the child did not reach its end (a crash, a sanitizer report, a leak).
inline std::string LoadOnceInAChild(const Bytes& file) {
    engine_test::EngineSession session;
    session.dir().WriteFile("sound.ogg", std::string(file.begin(), file.end()));
    const std::string result_path = (session.dir().path() / "result").string();
    const int status =
        RunInChild([&] { return LoadSoundAndWriteResult("sound.ogg", true, result_path); }, kChildWithExitChecks);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "status " + std::to_string(status);
    return session.dir().ReadFile("result");
}

// What `loads` loads of one file gave, in order, and the status of their child as waitpid
// gives it (exit 0 when it reached its end).
struct RepeatedLoads {
    int status = -1;
    std::vector<int> handles;
};

// `file` loaded `loads` times through the public entry, with the engine up on the manual
// audio device, in a child of its own whose leak check at its exit fails it.
inline RepeatedLoads LoadAgainAndAgainInAChild(const Bytes& file, int loads) {
    engine_test::EngineSession session;
    session.dir().WriteFile("sound.ogg", std::string(file.begin(), file.end()));
    const std::string result_path = (session.dir().path() / "result").string();
    RepeatedLoads result;
    result.status = RunInChild([&] {
        ManualAudio audio;
        if (ApiInitializeLibrary() != 0) return 3;
        std::string handles;
        for (int i = 0; i < loads; ++i) handles += std::to_string(ApiLoadSoundFile("sound.ogg", 1, -1)) + " ";
        std::ofstream(result_path) << handles;
        return ApiTerminateLibrary() == 0 ? 0 : 5;
    }, kChildWithExitChecks);
    std::istringstream handles(session.dir().ReadFile("result"));
    for (int handle = 0; handles >> handle;) result.handles.push_back(handle);
    return result;
}

}  // namespace sound_test
