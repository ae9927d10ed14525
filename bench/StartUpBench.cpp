// Start-up to the first frame: from nothing (no App, no window) to the end of the main menu's first frame,
// with the window backend on SDL's dummy video driver and software renderer, on a fresh data folder each
// time, next to a bare SDL program that opens a window of the same size and presents one cleared frame.
// Each is run afresh 15 times; the figures are the median and the worst.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/internal/WindowPlatform.h"
#include "scenes/Game.h"
#include "scenes/GameSettings.h"
#include "sdk/room/InMemoryRoomServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 15;
constexpr int kWidth = 540;
constexpr int kHeight = 960;

void UseDummyDrivers() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
}

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs `once` kRuns times and reports the median and worst of the milliseconds it measures (below zero: it
// could not run here).
void Report(benchmark::State& state, const std::function<double()>& once) {
    for (auto _ : state) {
        std::vector<double> runs;
        for (int i = 0; i < kRuns; ++i) {
            const double ms = once();
            if (ms < 0) {
                state.SkipWithError("no window here");
                return;
            }
            runs.push_back(ms);
        }
        std::sort(runs.begin(), runs.end());
        state.counters["median_ms"] = runs[runs.size() / 2];
        state.counters["worst_ms"] = runs.back();
    }
}

void BM_GameToFirstFrame(benchmark::State& state) {
    UseDummyDrivers();
    int run = 0;
    Report(state, [&run] {
        const fs::path dir =
            fs::temp_directory_path() /
            ("tallyra-start-bench-" + std::to_string(::getpid()) + "-" + std::to_string(++run));
        fs::create_directories(dir);
        double ms = -1;
        {
            const auto start = Clock::now();
            engine::AppOptions options;
            options.dataDir = dir;
            options.assetsDir = TALLYRA_ASSETS_DIR;
            options.width = kWidth;
            options.height = kHeight;
            std::string error;
            auto window = engine::internal::WindowPlatform::Create(options, &error);
            if (window != nullptr) {
                sdk::room::InMemoryRoomServer rooms;
                tallyra::GameSettings settings;
                settings.roomTransports = rooms.Transports();
                engine::App app(options);
                app.SetPlatform(std::move(window));
                app.GetLog().SetEcho(false);
                tallyra::SetUpGame(app, settings);
                if (app.GetSceneManager().LoadScene(0)) {
                    while (app.GetSceneManager().LoadPending()) {
                        app.Frame();
                    }
                    app.Frame();
                    // Ending the App is not start-up: the clock stops at the end of the first frame.
                    ms = MillisecondsSince(start);
                }
            }
        }
        fs::remove_all(dir);
        return ms;
    });
}
BENCHMARK(BM_GameToFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BareSdlToFirstFrame(benchmark::State& state) {
    UseDummyDrivers();
    Report(state, [] {
        const auto start = Clock::now();
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            return -1.0;
        }
        SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                              kWidth, kHeight, SDL_WINDOW_HIDDEN);
        SDL_Renderer* renderer =
            window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
        double ms = -1;
        if (renderer != nullptr) {
            SDL_SetRenderDrawColor(renderer, 20, 40, 80, 255);
            SDL_RenderClear(renderer);
            SDL_RenderPresent(renderer);
            ms = MillisecondsSince(start);
            SDL_DestroyRenderer(renderer);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        SDL_Quit();
        return ms;
    });
}
BENCHMARK(BM_BareSdlToFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
