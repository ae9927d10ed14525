#pragma once

#include <functional>
#include <string>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/ScriptedPlayer.h"
#include "support/TempDir.h"

namespace tallyra::test {

// A headless App without the game around it, on a fresh data folder: for a screen component tested on a
// scene of its own. The screen it pretends to have is `width` x `height` pixels; `step` the seconds a
// frame lasts.
struct BareApp {
    explicit BareApp(int width = 540, int height = 960, double step = 1.0 / 60.0)
        : app(Options(dir, width, height, step)), player(app) {
        app.GetLog().SetEcho(false);
    }

    static engine::AppOptions Options(const TempDir& dir, int width, int height, double step) {
        engine::AppOptions options;
        options.dataDir = dir.Path();
        options.width = width;
        options.height = height;
        options.fixedStep = step;
        return options;
    }

    // Registers a scene made by `build` and loads it as a player would; its components start in the next
    // frame.
    void Load(const std::function<void(engine::Scene&)>& build, const std::string& name = "Bare",
              int index = 90) {
        app.GetSceneManager().Register(name, index, build);
        player.Load(name);
    }

    // An empty scene under a name the component loads.
    void StandIn(const std::string& name, int index) {
        app.GetSceneManager().Register(name, index, [](engine::Scene&) {});
    }

    std::string CurrentScene() { return app.GetSceneManager().CurrentSceneName(); }

    TempDir dir;
    engine::App app;
    engine::ScriptedPlayer player;
};

}  // namespace tallyra::test
