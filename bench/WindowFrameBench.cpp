// Drawing one frame of a 500-element UI scene with the window backend's software renderer, once its texts
// are cached (the goal: under 4 ms), and the same scene drawn headless into memory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/internal/HeadlessPlatform.h"
#include "engine/internal/WindowPlatform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {

namespace fs = std::filesystem;

// Adds a child of the given size to the parent. Both anchors sit on the one point {0, 0}, so
// centres are counted from the same corner of the parent whatever the element.
engine::Object& Element(engine::Scene& scene, engine::Object& parent, const std::string& name,
                        engine::Vec2 centre, engine::Vec2 size) {
    engine::Object& object = scene.CreateObject(name, &parent);
    auto& rect = object.AddComponent<engine::RectTransform>();
    rect.anchorMin = rect.anchorMax = {0, 0};
    rect.anchoredPosition = centre;
    rect.sizeDelta = size;
    return object;
}

// A full-screen background and 25 rows of 5 labelled buttons, 5 pictures and 5 texts: 501 active elements
// (250 of them texts), side by side as a dense screen lays them out.
void BuildScene(engine::Scene& scene) {
    engine::Object& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<engine::Canvas>();
    engine::Object& background = scene.CreateObject("Background", &canvas);
    background.AddComponent<engine::RectTransform>().Stretch();
    background.AddComponent<engine::Image>().color = engine::Color::FromBytes(30, 60, 110);
    // Fifteen columns of 72 fill a width of 1080, with centres running from 36 to 1044.
    constexpr float kCell = 72;
    for (int row = 0; row < 25; ++row) {
        // Rows are 74 apart, from y = 1880 for row 0 to y = 104 for row 24, so elements 60 high
        // leave a gap of 14.
        const float y = 1920 - 40 - float(row) * 74;
        for (int column = 0; column < 15; ++column) {
            const int n = row * 15 + column;
            const engine::Vec2 centre{kCell / 2 + float(column) * kCell, y};
            const std::string number = std::to_string(n);
            // Columns 0, 3, 6, 9 and 12 hold buttons, the next column after each a picture, and
            // the one after that a text. With the buttons' labels this makes 20 elements a row,
            // 500 in 25 rows, plus the background.
            switch (column % 3) {
                case 0: {
                    engine::Object& button = Element(scene, canvas, "Button" + number, centre, {68, 60});
                    button.AddComponent<engine::Image>().color = engine::Color::FromBytes(40, 90, 160);
                    button.AddComponent<engine::Button>();
                    engine::Object& label = scene.CreateObject("Text", &button);
                    label.AddComponent<engine::RectTransform>().Stretch();
                    auto& text = label.AddComponent<engine::Text>();
                    // The number makes each string different, so the 250 texts cannot share one
                    // cached rendering.
                    text.text = "B" + number;
                    text.fontSize = 24;
                    text.alignment = engine::TextAnchor::MiddleCenter;
                    text.color = engine::Color::White();
                    break;
                }
                case 1:
                    // Green follows the element's number between 120 and 219, which stays within a
                    // byte: Picture34 gets 154.
                    Element(scene, canvas, "Picture" + number, centre, {64, 56})
                        .AddComponent<engine::Image>()
                        .color = engine::Color::FromBytes(200, 120 + n % 100, 40, 220);
                    break;
                default: {
                    auto& text = Element(scene, canvas, "Line" + number, centre, {70, 60})
                                     .AddComponent<engine::Text>();
                    text.text = "Q" + number;
                    text.fontSize = 26;
                    text.color = engine::Color::Yellow();
                    // Even numbers only, so the scene mixes fitted and fixed-size texts: in row 0,
                    // Line2, Line8 and Line14 are fitted, Line5 and Line11 are not.
                    text.bestFit = n % 2 == 0;
                    text.alignment = engine::TextAnchor::MiddleLeft;
                    break;
                }
            }
        }
    }
}

// Returns an App that has the scene loaded and has already run one frame, so that work stays out
// of the timed loops. The environment is set before the App is built, because SDL reads these
// variables when it starts its drivers.
std::unique_ptr<engine::App> MakeApp(engine::PlatformKind kind, const fs::path& dataDir) {
    // No display is needed: SDL's dummy video driver and its software renderer, unless the caller set others.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    engine::AppOptions options;
    options.platform = kind;
    options.dataDir = dataDir;
    auto app = std::make_unique<engine::App>(options);
    app->GetLog().SetEcho(false);
    app->GetSceneManager().Register("Bench", 0, BuildScene);
    app->GetSceneManager().LoadScene("Bench");
    app->Frame();
    return app;
}

// Declare it before the App that uses the folder: locals are destroyed in reverse order, so the
// folder is removed once the App is gone.
struct DataDir {
    fs::path path = fs::temp_directory_path() / ("tallyra-window-bench-" + std::to_string(::getpid()));
    ~DataDir() { fs::remove_all(path); }
};

void BM_WindowFrame500(benchmark::State& state) {
    DataDir dir;
    auto app = MakeApp(engine::PlatformKind::Window, dir.path);
    // The App may end up on another platform than the one asked for. This test has to come before
    // the cast below, which would throw std::bad_cast on another backend.
    if (app->Options().platform != engine::PlatformKind::Window) {
        state.SkipWithError("no window backend here");
        return;
    }
    auto& backend = dynamic_cast<engine::internal::WindowPlatform&>(app->GetPlatform());
    // Half of 1080 by 1920 each way, so the proportions of the layout are kept. Resizing before
    // the first Render means the cache is filled at the size that is timed.
    backend.Resize(540, 960);         // the display may be smaller
    backend.SetDrawEveryFrame(true);  // the same picture every frame: the window would skip it otherwise
    backend.Render(*app);             // fills the text cache
    for (auto _ : state) {
        // Calls the backend directly instead of App::Frame, so the figure covers drawing and
        // ending the frame, without the App's updates.
        backend.Render(*app);
        backend.EndFrame(*app);
    }
}
BENCHMARK(BM_WindowFrame500)->Unit(benchmark::kMillisecond);

// Times Render alone, with no EndFrame, on the same scene as the window benchmark. The Render
// before the loop keeps first-time text work out of the figure.
void BM_HeadlessDraw500(benchmark::State& state) {
    DataDir dir;
    auto app = MakeApp(engine::PlatformKind::Headless, dir.path);
    auto& backend = dynamic_cast<engine::internal::HeadlessPlatform&>(app->GetPlatform());
    backend.SetDrawEveryFrame(true);
    backend.Render(*app);
    for (auto _ : state) {
        backend.Render(*app);
    }
    // Read once after the loop, from the last frame drawn. For comparison, the scene holds 250
    // texts and 251 images: 125 buttons, 125 pictures and the background.
    state.counters["texts"] = double(backend.GetRenderer()->LastStats().texts);
    state.counters["images"] = double(backend.GetRenderer()->LastStats().images);
}
BENCHMARK(BM_HeadlessDraw500)->Unit(benchmark::kMillisecond);

}  // namespace
