// The body of a child that loads one sound file through the engine's public entry, with or
// without a sound device, and writes what the load gave for its parent to compare.
#pragma once

#include <fstream>
#include <optional>
#include <string>

#include "engine/include/vomur.h"
#include "tests/sound/sound_fixture.h"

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
