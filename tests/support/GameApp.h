#pragma once

#include <string>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/ScriptedPlayer.h"
#include "scenes/Game.h"
#include "scenes/GameSettings.h"
#include "sdk/analytics/RecordingAnalytics.h"
#include "support/TempDir.h"

namespace tallyra::test {

// A headless game on the virtual clock, on a fresh data folder, with the build's packaged assets: one
// device, played through `player` as a person would.
struct GameApp {
    GameApp() : GameApp(540, 960) {}
    // On a screen of that many pixels.
    GameApp(int width, int height, const GameSettings& settings = {}) : app(Options(dir, width, height)) {
        app.GetLog().SetEcho(false);
        // Kept by SetUpGame in place of the server's client, so tests read every event in order.
        app.SetService<sdk::analytics::AnalyticsService>(
            std::make_unique<sdk::analytics::RecordingAnalytics>());
        SetUpGame(app, settings);
    }

    static engine::AppOptions Options(const TempDir& dir, int width = 540, int height = 960) {
        engine::AppOptions options;
        options.dataDir = dir.Path();
        options.assetsDir = TALLYRA_ASSETS_DIR;
        options.width = width;
        options.height = height;
        return options;
    }

    sdk::analytics::RecordingAnalytics& Analytics() {
        return static_cast<sdk::analytics::RecordingAnalytics&>(
            app.Service<sdk::analytics::AnalyticsService>());
    }

    // An empty scene under a name the flow loads, for screens that a test does not need.
    void StandIn(const std::string& scene, int buildIndex) {
        if (!app.GetSceneManager().IsRegistered(scene)) {
            app.GetSceneManager().Register(scene, buildIndex, [](engine::Scene&) {});
        }
    }

    std::string CurrentScene() { return app.GetSceneManager().CurrentScene().Name(); }

    TempDir dir;
    engine::App app;
    engine::ScriptedPlayer player{app};
};

}  // namespace tallyra::test
