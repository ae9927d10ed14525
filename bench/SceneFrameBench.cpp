// Every scene of the game drawn by the window backend with SDL's software renderer: 600 frames a scene,
// after the scene's first, each timed on its own, on every window shape the layouts are made for and at the
// reference layout's full size. Reports the worst and the 99th-percentile frame (the goal:
// under 16.7 ms, one frame at 60 Hz), the first frame, the mean, and how many texts were rendered during
// the 600 frames (cached texts render once; a frame that shows what the last one showed renders none).
//
// The App runs on the virtual clock with the window backend plugged in, so a timed frame is the frame's own
// work (input, updates, drawing, presenting) and never a wait for the next display refresh. Every frame is
// drawn, though the window skips frames that show what it already shows: the figures are those of frames
// that change. On that clock the quiz's category loads inside the quiz scene's first frame (a frame lasts its
// step there, whatever it costs); on the window's own clock it loads behind the set-up canvas over frames of
// its own, which bench/StartUpBench times.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/Renderer.h"
#include "engine/SceneManager.h"
#include "engine/ScriptedPlayer.h"
#include "engine/internal/WindowPlatform.h"
#include "scenes/Game.h"
#include "scenes/GameSettings.h"
#include "sdk/room/InMemoryRoomServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 600;

struct DataDir {
    fs::path path = fs::temp_directory_path() / ("tallyra-scene-bench-" + std::to_string(::getpid()));
    DataDir() { fs::create_directories(path); }
    ~DataDir() { fs::remove_all(path); }
};

// Processor time this thread has used, in milliseconds.
double ThreadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// What the menus store before the scene loads, and what a player does once it shows.
struct Opening {
    std::function<void(engine::App&)> before = [](engine::App&) {};
    std::function<void(engine::App&, engine::ScriptedPlayer&)> after = [](engine::App&,
                                                                          engine::ScriptedPlayer&) {};
};

void Run(benchmark::State& state, const char* scene, const Opening& open) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    DataDir dir;
    engine::AppOptions options;
    options.dataDir = dir.path;
    options.assetsDir = TALLYRA_ASSETS_DIR;
    options.width = int(state.range(0));
    options.height = int(state.range(1));
    std::string error;
    auto window = engine::internal::WindowPlatform::Create(options, &error);
    if (window == nullptr) {
        state.SkipWithError(("no window backend here: " + error).c_str());
        return;
    }
    engine::internal::WindowPlatform* backend = window.get();
    // At the shape asked for, whatever the display holds; every frame drawn, as a frame that changes is.
    backend->Resize(options.width, options.height);
    backend->SetDrawEveryFrame(true);

    sdk::room::InMemoryRoomServer rooms;
    tallyra::GameSettings settings;
    settings.roomTransports = rooms.Transports();
    engine::App app(options);
    app.SetPlatform(std::move(window));
    app.GetLog().SetEcho(false);
    app.GetRandom().Seed(600);
    tallyra::SetUpGame(app, settings);
    engine::ScriptedPlayer player(app);

    for (auto _ : state) {
        open.before(app);
        player.Load(scene);
        open.after(app, player);
        // The first frame after the player's opening (it renders the texts the state brought).
        const auto firstStart = Clock::now();
        app.Frame();
        const double first = std::chrono::duration<double, std::milli>(Clock::now() - firstStart).count();
        const long long rendersBefore = backend->GetRenderer()->LastStats().textRenders;

        std::vector<double> frames;
        std::vector<double> cpuFrames;
        frames.reserve(kFrames);
        cpuFrames.reserve(kFrames);
        for (int i = 0; i < kFrames && app.GetSceneManager().CurrentScene().Name() == scene; ++i) {
            const double cpuStart = ThreadCpuMilliseconds();
            const auto start = Clock::now();
            app.Frame();
            frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            cpuFrames.push_back(ThreadCpuMilliseconds() - cpuStart);
        }
        const long long renders = backend->GetRenderer()->LastStats().textRenders - rendersBefore;
        std::vector<double> sorted = frames;
        std::sort(sorted.begin(), sorted.end());
        double total = 0;
        for (double ms : frames) {
            total += ms;
        }
        const size_t p99 =
            sorted.empty() ? 0 : std::min(sorted.size() - 1, (sorted.size() * 99 + 99) / 100 - 1);
        state.counters["frames"] = double(frames.size());
        state.counters["first_ms"] = first;
        state.counters["mean_ms"] = frames.empty() ? 0 : total / double(frames.size());
        state.counters["p99_ms"] = sorted.empty() ? 0 : sorted[p99];
        state.counters["worst_ms"] = sorted.empty() ? 0 : sorted.back();
        state.counters["text_renders"] = double(renders);
        // The same frames in this thread's processor time: a frame whose wall time is far above its processor
        // time waited for the machine (another process had the core), not for the game's own work.
        std::sort(cpuFrames.begin(), cpuFrames.end());
        state.counters["cpu_p99_ms"] = cpuFrames.empty() ? 0 : cpuFrames[p99];
        state.counters["cpu_worst_ms"] = cpuFrames.empty() ? 0 : cpuFrames.back();
    }
}

void Register(const char* name, const char* scene, Opening open) {
    benchmark::RegisterBenchmark(name, [scene, open](benchmark::State& state) { Run(state, scene, open); })
        ->Args({540, 960})
        ->Args({768, 1024})
        ->Args({640, 960})
        ->Args({1280, 720})
        ->Args({1080, 1920})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

int RegisterAll() {
    Register("MainMenu", "MainMenu", {.after = [](engine::App&, engine::ScriptedPlayer& player) {
                 player.Type("nameField", "Ada");
                 player.Click("ContinueAsGuestButton");
             }});
    Register("Categories", "Categories", {});
    Register("GameModes", "GameModes", {});
    // A quiz against three computer opponents: the countdown, their answers and the next questions change
    // texts every second.
    Register("Level1", "Level1", {.before = [](engine::App& app) {
                 app.GetPrefs().SetString("GameMode", "Vs4");
                 app.GetPrefs().SetString("SelectedCategory", "Geeology");
             }});
    Register("Result", "Result",
             {.before = [](engine::App& app) { app.GetPrefs().SetString("GameMode", "Vs4"); }});
    // The lobby on an in-memory room service, counting down for an opponent behind its versus panel.
    Register("Lobby2Scene", "Lobby2Scene", {.after = [](engine::App& app, engine::ScriptedPlayer& player) {
                 player.Frames(1);
                 player.Type("NameStartingPanel", "Ada");
                 player.Click("ConnectButton");
                 app.RunUntil([&] { return player.Shown("LoadingPanel"); }, 10);
             }});
    Register("02_LeaderboardMenu", "02_LeaderboardMenu", {});
    Register("RoomBrowser", "RoomBrowser", {});
    Register("SinglePlayer", "SinglePlayer",
             {.before = [](engine::App& app) { app.GetPrefs().SetString("SelectedCategory", "Geeology"); }});
    return 0;
}

const int kRegistered = RegisterAll();

}  // namespace
