// Start-up to the first frame: from nothing (no App, no window) to the end of the main menu's first frame,
// with the window backend on SDL's dummy video driver and software renderer, on a fresh data folder each
// time, next to a bare SDL program that opens a window of the same size and presents one cleared frame.
// Each is run afresh 15 times; the figures are the median and the worst.
//
// And the quiz's start as a player meets it: every frame of the first 2 seconds from the click on a topic
// that starts a quiz (the click's own frame included), on the window's own clock, with frames paced at
// 60 Hz as the game paces them: 15 quizzes of the largest set against three opponents in one App, the first
// on a fresh data folder. The figures: the worst frame and the 99th percentile over all those frames (the
// goal: under 16.7 ms), and the medians of the click's frame, of the frame that builds the quiz scene at its
// end, of the quiz scene's first frame and of the frame that first shows a question; also the worst and
// 99th percentile in this thread's processor time (a frame far above its processor time waited for the
// machine, not for the game).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/SceneManager.h"
#include "engine/ScriptedPlayer.h"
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

// Processor time this thread has used, in milliseconds.
double ThreadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double Percentile99(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, (values.size() * 99 + 99) / 100 - 1)];
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_QuizFromTheClick(benchmark::State& state) {
    UseDummyDrivers();
    constexpr double kFrameSeconds = 1.0 / 60;
    constexpr double kQuizSeconds = 2;
    const fs::path dir =
        fs::temp_directory_path() / ("tallyra-quiz-start-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        engine::AppOptions options;
        // The game's own clock: a window's, which follows the wall clock.
        options.platform = engine::PlatformKind::Window;
        // The bench paces the frames itself, between them: the App waits for none, so a timed frame is the
        // frame's own work.
        options.fixedStep = 1e-6;
        options.dataDir = dir;
        options.assetsDir = TALLYRA_ASSETS_DIR;
        options.width = kWidth;
        options.height = kHeight;
        sdk::room::InMemoryRoomServer rooms;
        tallyra::GameSettings settings;
        settings.roomTransports = rooms.Transports();
        engine::App app(options);
        app.GetLog().SetEcho(false);
        tallyra::SetUpGame(app, settings);
        engine::ScriptedPlayer player(app);
        // A player takes a moment over the first screen before a topic is chosen: what the game does in the
        // background meanwhile (the quiz's pictures decoding) is done by the first click, as it would be.
        app.GetPrefs().SetString("GameMode", "Vs4");
        player.Load("Categories");
        player.Wait(1);

        std::vector<double> all;
        std::vector<double> allCpu;
        std::vector<double> clicks;
        std::vector<double> builds;
        std::vector<double> firsts;
        std::vector<double> questionFrames;
        std::vector<double> framesToQuestion;
        std::vector<double> worstPerQuiz;
        for (auto _ : state) {
            for (int quiz = 0; quiz < kRuns; ++quiz) {
                app.GetPrefs().SetString("GameMode", "Vs4");
                player.Load("Categories");
                player.Frames(2);
                // Each frame starts when the last one's 60th of a second is over.
                auto due = Clock::now();
                const auto paced = [&](const std::function<void()>& frame, double* cpu) {
                    std::this_thread::sleep_until(due);
                    const double cpuStart = ThreadCpuMilliseconds();
                    const auto start = Clock::now();
                    frame();
                    const double ms = MillisecondsSince(start);
                    *cpu = ThreadCpuMilliseconds() - cpuStart;
                    due = start + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(kFrameSeconds));
                    return ms;
                };
                double cpu = 0;
                const auto clickStart = Clock::now();
                const double click = paced([&] { player.Click("GeologyButton"); }, &cpu);
                clicks.push_back(click);
                all.push_back(click);
                allCpu.push_back(cpu);
                double worst = click;
                int frame = 0;
                bool questionSeen = false;
                bool built = false;
                while (MillisecondsSince(clickStart) < kQuizSeconds * 1e3) {
                    const bool inQuiz = app.GetSceneManager().CurrentSceneName() == "Level1";
                    const double ms = paced([&] { app.Frame(); }, &cpu);
                    ++frame;
                    all.push_back(ms);
                    allCpu.push_back(cpu);
                    worst = std::max(worst, ms);
                    // The frame that builds the quiz scene at its end, and the quiz scene's first frame.
                    if (!inQuiz && app.GetSceneManager().CurrentSceneName() == "Level1") {
                        builds.push_back(ms);
                        built = true;
                    } else if (inQuiz && built) {
                        firsts.push_back(ms);
                        built = false;
                    }
                    if (!questionSeen && app.GetSceneManager().FindAny("Question") != nullptr &&
                        !player.Text("Question").empty()) {
                        questionSeen = true;
                        questionFrames.push_back(ms);
                        framesToQuestion.push_back(frame);
                    }
                }
                worstPerQuiz.push_back(worst);
            }
        }
        state.counters["frames"] = double(all.size());
        state.counters["worst_ms"] = *std::max_element(all.begin(), all.end());
        state.counters["p99_ms"] = Percentile99(all);
        state.counters["quiz_worst_median_ms"] = Median(worstPerQuiz);
        state.counters["click_ms"] = Median(clicks);
        state.counters["build_ms"] = Median(builds);
        state.counters["first_ms"] = Median(firsts);
        state.counters["question_ms"] = Median(questionFrames);
        state.counters["frames_to_question"] = Median(framesToQuestion);
        state.counters["cpu_worst_ms"] = *std::max_element(allCpu.begin(), allCpu.end());
        state.counters["cpu_p99_ms"] = Percentile99(allCpu);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_QuizFromTheClick)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
