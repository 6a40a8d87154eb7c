// Entries handed arguments a game may get wrong (a null name, format or record; a sheet
// with no row or column; a divided load, a flip or a text draw after the engine's end)
// refuse them with -1 and the load's own log line, before the start, with the engine up or
// after its end. After the end every entry answers as before the start and makes nothing:
// a start and an end that follow the call list no block left in the engine's allocation
// dump; a key or pad read gives 0 and writes no byte, though a key was down at the
// engine's last read; a colour value is 0, made in no screen format. Each case runs in a child of its own, so a crash fails that case alone.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>

#include "engine/app/internal_entries.h"
#include "engine/include/vomur.h"
#include "platform/testing/audio_testing.h"
#include "platform/testing/input_testing.h"
#include "tests/support/child_under_x.h"
#include "tests/support/engine_session.h"

using engine_test::EngineSession;
using engine_test::MaskedLog;

namespace {

enum class State { kBeforeStart, kEngineUp, kAfterEnd };

// A 32 x 32 picture, 24 bits per pixel, bottom-up: four pieces of 16 x 16.
std::string SheetBmp() {
    constexpr int kSide = 32;
    constexpr int kPixelBytes = kSide * kSide * 3;
    std::string bytes;
    const auto put = [&bytes](std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    bytes += "BM";
    put(54 + kPixelBytes, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(kSide, 4);
    put(kSide, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(kPixelBytes, 4);
    bytes.append(16, '\0');  // resolutions and palette counts
    for (int i = 0; i < kPixelBytes; ++i) bytes += static_cast<char>(i * 7);
    return bytes;
}

// What a divided load gives when it writes no handle; a load that writes any of the four
// gives kHandlesWritten instead of its result.
constexpr int kHandlesWritten = 1000;
constexpr int kUntouched = -7;

int DividedLoad(const char* file_name, int count_across, int count_down) {
    int handles[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    const int result = ApiLoadImageAsDivGraphs(file_name, 4, count_across, count_down, 16, 16, handles, 0);
    for (int handle : handles) {
        if (handle != kUntouched) return kHandlesWritten;
    }
    return result;
}

// Two key reads, each in a millisecond of its own: kHandlesWritten when either wrote a
// byte, else the first result that is not 0, else 0.
int TwoKeyReads() {
    int result = 0;
    for (int read = 0; read < 2; ++read) {
        ApiSleepMilliseconds(1);
        char states[256];
        std::memset(states, kUntouched, sizeof states);
        const int got = ApiReadAllKeyStates(states);
        for (const char byte : states) {
            if (byte != kUntouched) return kHandlesWritten;
        }
        if (result == 0) result = got;
    }
    return result;
}

// Two reads of pad 1 with its keys, each in a millisecond of its own: the first mask that
// is not 0, else 0.
int TwoPadReads() {
    int result = 0;
    for (int read = 0; read < 2; ++read) {
        ApiSleepMilliseconds(1);
        const int got = ApiReadPadStateMask(1 | 0x1000);
        if (result == 0) result = got;
    }
    return result;
}

// The game's last frame before the end: Z (pad 1's button 0) down at a key read and a pad
// read in a millisecond of their own, and let go after them; false when a read missed it.
bool LastFrameWithZDown(ScriptedInput& keys) {
    keys.SetKeys({kApiKeyZ});
    ApiSleepMilliseconds(1);
    char states[256] = {};
    const bool seen =
        ApiReadAllKeyStates(states) == 0 && states[kApiKeyZ] == 1 && ApiReadPadStateMask(1 | 0x1000) == 1 << 4;
    keys.SetKeys({});
    return seen;
}

// The log's size now (0 before it is made), and its bytes from an offset to its end.
std::uintmax_t LogSize() {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size("Log.txt", error);
    return error ? 0 : size;
}

std::string ReadLogFrom(std::uintmax_t offset) {
    std::ifstream in("Log.txt", std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The log's last allocation dump, from the blank line before its title to the log's end
// (the whole log when it has none).
std::string LastAllocationDump() {
    const std::string log = ReadLogFrom(0);
    const std::size_t title = log.rfind("Alloc memory dump\r\n");
    if (title == std::string::npos) return log;
    const std::size_t line = log.rfind('\n', title);
    const std::size_t blank = line == std::string::npos ? 0 : log.rfind('\n', line - 1);
    return log.substr(blank == std::string::npos ? 0 : blank + 1);
}

// A dump that lists no block.
constexpr char kEmptyAllocationDump[] =
    "T:\r\n"
    "T:Alloc memory dump\r\n"
    "T:\tTotal size:0(0.000kb)  Alloc num:0\r\n"
    "T:\r\n";

struct Case {
    const char* name;
    State state;
    int (*call)();
    int result;
    // What the call writes to the log, stamps masked.
    const char* log;
    // True: keys are scripted, and the engine's last frame read them with Z down (let go
    // before the end), so that key states kept from it would show after the end.
    bool z_down_in_last_frame = false;
};

const Case kCases[] = {
    {"NullImageName", State::kEngineUp, [] { return ApiLoadImageAsGraph(nullptr, 0); }, -1,
     "T:グラフィックファイル (null) がありません\r\n"},
    {"NullSoundName", State::kEngineUp, [] { return ApiLoadSoundFile(nullptr, 1, -1); }, -1,
     "T:右記のファイルのオープンに失敗しました：(null)\r\n"
     "T:右記の音声ファイルのロードに失敗しました_1：(null)\r\n"},
    {"NullScreenLogFormatBeforeStart", State::kBeforeStart, [] { return ApiScreenLogPrintf(nullptr); }, -1, ""},
    {"NullScreenLogFormat", State::kEngineUp, [] { return ApiScreenLogPrintf(nullptr); }, -1, ""},
    {"NullScreenLogFormatAfterEnd", State::kAfterEnd, [] { return ApiScreenLogPrintf(nullptr); }, -1, ""},
    {"NullTextFormatBeforeStart", State::kBeforeStart, [] { return ApiDrawTextFormatted(0, 0, 0xFFFFFF, nullptr); },
     -1, ""},
    {"NullTextFormat", State::kEngineUp, [] { return ApiDrawTextFormatted(0, 0, 0xFFFFFF, nullptr); }, -1, ""},
    {"NullTextFormatAfterEnd", State::kAfterEnd, [] { return ApiDrawTextFormatted(0, 0, 0xFFFFFF, nullptr); }, -1,
     ""},
    {"NullColorFormatRecord", State::kEngineUp,
     [] { return ApiBuildColorFormat(nullptr, 32, 0xFF0000, 0xFF00, 0xFF, 0); }, -1, ""},
    {"NullPixelFormatRecord", State::kEngineUp,
     [] { return ApiMakeRgbPixelFormat(nullptr, 32, 0xFF0000, 0xFF00, 0xFF, 0); }, -1, ""},
    {"NullBlankImageRecord", State::kEngineUp, [] { return ApiCreateXrgb32GraphImage(16, 16, nullptr); }, -1,
     ""},
    {"NullFreedImageRecord", State::kEngineUp, [] { return ApiFreeGraphImage(nullptr); }, -1, ""},
    {"DividedLoadAfterEnd", State::kAfterEnd, [] { return DividedLoad("img.bmp", 2, 2); }, -1, ""},
    {"FlipBeforeStart", State::kBeforeStart, [] { return ApiFlipScreen(); }, -1, ""},
    {"FlipAfterEnd", State::kAfterEnd, [] { return ApiFlipScreen(); }, -1, ""},
    {"DefaultFontTextBeforeStart", State::kBeforeStart,
     [] { return ApiDrawStringWithDefaultFont(0, 0, "x", 0xFFFFFF, 0); }, -1, ""},
    {"DefaultFontTextAfterEnd", State::kAfterEnd, [] { return ApiDrawStringWithDefaultFont(0, 0, "x", 0xFFFFFF, 0); },
     -1, ""},
    {"NullDefaultFontText", State::kEngineUp, [] { return ApiDrawStringWithDefaultFont(0, 0, nullptr, 0xFFFFFF, 0); },
     0, ""},
    {"EmptyDefaultFontText", State::kEngineUp, [] { return ApiDrawStringWithDefaultFont(0, 0, "", 0xFFFFFF, 0); }, 0,
     ""},
    {"NullDefaultFontTextBeforeStart", State::kBeforeStart,
     [] { return ApiDrawStringWithDefaultFont(0, 0, nullptr, 0xFFFFFF, 0); }, -1, ""},
    {"EmptyDefaultFontTextAfterEnd", State::kAfterEnd,
     [] { return ApiDrawStringWithDefaultFont(0, 0, "", 0xFFFFFF, 0); }, -1, ""},
    {"FormattedTextBeforeStart", State::kBeforeStart, [] { return ApiDrawTextFormatted(0, 0, 0xFFFFFF, "%d", 7); },
     -1, ""},
    {"FormattedTextAfterEnd", State::kAfterEnd, [] { return ApiDrawTextFormatted(0, 0, 0xFFFFFF, "%d", 7); }, -1,
     ""},
    {"DividedLoadWithNoColumn", State::kEngineUp, [] { return DividedLoad("img.bmp", 0, 2); }, -1,
     "T:グラフィックの分割に失敗しました in CreateDivGraphFromGraphImage\r\n"},
    {"DividedLoadWithNoRow", State::kEngineUp, [] { return DividedLoad("img.bmp", 2, 0); }, -1,
     "T:グラフィックの分割に失敗しました in CreateDivGraphFromGraphImage\r\n"},
    {"ColorValueBeforeStart", State::kBeforeStart, [] { return static_cast<int>(ApiMakeColorValue(10, 20, 30)); }, 0,
     ""},
    {"ColorValueAfterEnd", State::kAfterEnd, [] { return static_cast<int>(ApiMakeColorValue(10, 20, 30)); }, 0, ""},
    {"KeyReadAfterEnd", State::kAfterEnd, TwoKeyReads, 0, "", true},
    {"PadReadAfterEnd", State::kAfterEnd, TwoPadReads, 0, "", true},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class BadArgument : public ::testing::TestWithParam<Case> {};

TEST_P(BadArgument, IsRefusedWithoutBringingTheEngineDown) {
    const Case& c = GetParam();
    EngineSession session;
    session.dir().WriteFile("img.bmp", SheetBmp());
    const std::string result_path = (session.dir().path() / "result").string();
    // What the call wrote to the log, copied out by the child.
    const std::filesystem::path call_log_path = session.dir().path() / "call_log.txt";
    // After the end: the allocation dump of a start and an end that follow the call.
    const std::filesystem::path dump_path = session.dir().path() / "dump.txt";
    // The child's status: 0 when it reached its end, which a crash or a leak prevents.
    const int status = RunInChild([&] {
        const ManualAudio audio;  // a sound device, so that sound is up with the engine
        std::optional<ScriptedInput> keys;  // in place of the machine's keys and controllers
        if (c.z_down_in_last_frame) keys.emplace();
        if (c.state != State::kBeforeStart && ApiInitializeLibrary() != 0) return 3;
        if (keys && !LastFrameWithZDown(*keys)) return 9;
        // A game ends with the back buffer as its draw target.
        if (c.state == State::kAfterEnd && ApiChooseDrawTarget(-2) != 0) return 6;
        if (c.state == State::kAfterEnd && ApiTerminateLibrary() != 0) return 4;
        const std::uintmax_t log_before = LogSize();
        const int result = c.call();
        std::ofstream(result_path) << result;
        std::ofstream(call_log_path, std::ios::binary) << ReadLogFrom(log_before);
        if (c.state == State::kEngineUp && ApiTerminateLibrary() != 0) return 5;
        if (c.state == State::kAfterEnd) {
            if (ApiInitializeLibrary() != 0) return 7;
            if (ApiTerminateLibrary() != 0) return 8;
            std::ofstream(dump_path, std::ios::binary) << LastAllocationDump();
        }
        return 0;
    }, kChildWithExitChecks);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(session.dir().ReadFile("result"), std::to_string(c.result));
    EXPECT_EQ(MaskedLog(call_log_path), c.log);
    if (c.state == State::kAfterEnd) {
        EXPECT_EQ(MaskedLog(dump_path), kEmptyAllocationDump);
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, BadArgument, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
