// One headless frame of a screen with 500 active UI elements: the engine's own per-frame cost (components,
// sequences, tweens, UI input), without drawing. Goal: under 0.2 ms of CPU.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {

// A countdown like the quiz's: a little work every frame and a sequence that waits a second at a time.
class Countdown : public engine::Component {
public:
    engine::Text* label = nullptr;
    void Start() override { StartSequence(Tick()); }
    void Update() override { frames_ = frames_ + 1; }

private:
    engine::Sequence Tick() {
        for (int left = 30;; left = left > 0 ? left - 1 : 30) {
            label->text = std::to_string(left);
            co_await engine::WaitSeconds{1};
        }
    }
    long frames_ = 0;
};

engine::Object& Element(engine::Object& parent, const std::string& name, float x, float y) {
    engine::Object& object = parent.GetScene().CreateObject(name, &parent);
    auto& rect = object.AddComponent<engine::RectTransform>();
    rect.anchorMin = rect.anchorMax = {0, 0};
    rect.anchoredPosition = {x, y};
    rect.sizeDelta = {90, 60};
    return object;
}

// 100 buttons (picture, button, label: two elements each), 290 pictures, 10 countdown labels.
void BuildScreen(engine::Scene& scene) {
    engine::Object& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<engine::Canvas>();
    int made = 0;
    for (int i = 0; i < 100; ++i, made += 2) {
        engine::Object& button =
            Element(canvas, "Button" + std::to_string(i), 50 + (i % 10) * 100, 100 + (i / 10) * 80);
        button.AddComponent<engine::Image>();
        button.AddComponent<engine::Button>().onClick = [] {};
        engine::Object& label = scene.CreateObject("Text", &button);
        label.AddComponent<engine::RectTransform>().Stretch();
        label.AddComponent<engine::Text>().text = "Option " + std::to_string(i);
    }
    for (int i = 0; i < 290; ++i, ++made) {
        Element(canvas, "Picture" + std::to_string(i), 50 + (i % 10) * 100, 1000 + (i / 10) * 30)
            .AddComponent<engine::Image>();
    }
    for (int i = 0; i < 10; ++i, ++made) {
        engine::Object& timer = Element(canvas, "Timer" + std::to_string(i), 100 * i + 50, 1850);
        auto& text = timer.AddComponent<engine::Text>();
        timer.AddComponent<Countdown>().label = &text;
    }
}

void HeadlessFrameWith500UiElements(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / "tallyra-bench-frame";
    engine::AppOptions options;
    options.dataDir = dir;
    {
        engine::App app(options);
        app.GetLog().SetEcho(false);
        app.GetSceneManager().Register("Screen", 0, BuildScreen);
        app.GetSceneManager().LoadScene(0);
        app.RunFrames(2);
        int frame = 0;
        for (auto _ : state) {
            if (++frame % 30 == 0) {  // A punch now and then, as answers give.
                engine::PunchScale(*app.GetSceneManager().Find("Button3"), {0.2f, 0.2f, 0}, 0.5f);
            }
            app.Frame();
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(HeadlessFrameWith500UiElements)->Unit(benchmark::kMicrosecond);

}  // namespace
