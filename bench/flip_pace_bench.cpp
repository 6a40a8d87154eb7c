// The frame rate an empty frame loop keeps on the real clock: ApiProcessWindowMessages,
// ApiClearDrawTarget and ApiFlipScreen of the back buffer in a window, nothing else, for
// 120 frames; headless (SDL's dummy video driver) and in a real window under a private X
// server (Xvfb, skipped when it is not installed). The flip waits for the engine's 60 Hz
// vertical blank, so the figure to meet is 60 frames a second whatever the frame costs:
// prints frames per second and the ratio to 60. Each run plays in a child process of its
// own; --benchmark_repetitions=3 gives the median of three.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_clock.h"
#include "engine/d3d/d3d.h"
#include "engine/graphics/graphics.h"
#include "engine/include/vomur.h"
#include "tests/support/x_server.h"

namespace {

constexpr int kFrames = 120;
constexpr int kWarmFrames = 10;
constexpr double kTargetFramesPerSecond = 60.0;
constexpr int kBackBuffer = -2;

struct Figures {
    double frames_per_second = -1;
    double median_ms = -1;
    int gdi_output = -1;
    int three_d = -1;
};

Figures EmptyLoop() {
    ApiChangeWindowMode(1);
    ApiSetLogFileOutput(0);
    if (ApiInitializeLibrary() != 0) std::_Exit(3);
    if (ApiChooseDrawTarget(kBackBuffer) != 0) std::_Exit(4);
    Figures figures;
    figures.gdi_output = IsDirectDrawOutput() ? 0 : 1;
    figures.three_d = IsDirect3DUp();
    const auto frame = [] {
        if (ApiProcessWindowMessages() != 0) std::_Exit(5);
        ApiClearDrawTarget();
        ApiFlipScreen();
    };
    for (int i = 0; i < kWarmFrames; ++i) frame();
    std::vector<double> times;
    const double begin = WallMs();
    for (int i = 0; i < kFrames; ++i) {
        const double start = WallMs();
        frame();
        times.push_back(WallMs() - start);
    }
    figures.frames_per_second = kFrames / ((WallMs() - begin) / 1e3);
    std::sort(times.begin(), times.end());
    figures.median_ms = times[times.size() / 2];
    ApiTerminateLibrary();
    return figures;
}

// The child's working folder (its lock files), named for this process.
std::filesystem::path WorkFolder() {
    return std::filesystem::temp_directory_path() / ("vomur-flip-pace-bench-" + std::to_string(getpid()));
}

// `display` empty: headless; else the X server the window opens on.
Figures InChild(const std::string& display) {
    const std::filesystem::path folder = WorkFolder();
    std::filesystem::create_directories(folder);
    const Figures figures = MeasureInChild<Figures>([&display, &folder] {
        std::filesystem::current_path(folder);
        setenv("VOMUR_LOCK_DIR", folder.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (display.empty()) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
        } else {
            setenv("DISPLAY", display.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
        }
        return EmptyLoop();
    });
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return figures;
}

void Report(const char* where, const Figures& f) {
    if (f.frames_per_second < 0) {
        std::printf("empty frame loop %s: the run failed\n", where);
        return;
    }
    std::printf("empty frame loop %s (%s output%s), %d frames: %.1f frames/s, %.2fx of the 60 Hz target "
                "(median frame %.3f ms)\n",
                where, f.gdi_output == 1 ? "GDI" : "DirectDraw", f.three_d == 1 ? ", Direct3D" : "", kFrames,
                f.frames_per_second, f.frames_per_second / kTargetFramesPerSecond, f.median_ms);
}

void BM_EmptyFrameLoopHeadless(benchmark::State& state) {
    Figures figures;
    for (auto _ : state) {
        figures = InChild("");
        state.SetIterationTime(kFrames / std::max(figures.frames_per_second, 1e-3));
    }
    state.counters["fps"] = figures.frames_per_second;
    state.counters["fps_over_60"] = figures.frames_per_second / kTargetFramesPerSecond;
    Report("headless", figures);
}
BENCHMARK(BM_EmptyFrameLoopHeadless)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EmptyFrameLoopUnderXvfb(benchmark::State& state) {
    if (!ProgramExists("Xvfb")) {
        state.SkipWithError("Xvfb is not installed");
        for (auto _ : state) {
        }
        return;
    }
    XServer server;
    if (server.display().empty()) {
        state.SkipWithError("Xvfb did not start");
        for (auto _ : state) {
        }
        return;
    }
    Figures figures;
    for (auto _ : state) {
        figures = InChild(server.display());
        state.SetIterationTime(kFrames / std::max(figures.frames_per_second, 1e-3));
    }
    state.counters["fps"] = figures.frames_per_second;
    state.counters["fps_over_60"] = figures.frames_per_second / kTargetFramesPerSecond;
    Report("under Xvfb", figures);
}
BENCHMARK(BM_EmptyFrameLoopUnderXvfb)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
