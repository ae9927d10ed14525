// A developer's screenshots of the quiz (the P key) are numbered on from one run of the game to the next.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/App.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/SceneManager.h"
#include "engine/ScriptedPlayer.h"
#include "scenes/Game.h"
#include "sdk/analytics/RecordingAnalytics.h"
#include "support/GameApp.h"
#include "support/TempDir.h"

namespace tallyra {
namespace {

// One run of the game on `dir`: into the quiz, P once, and out.
void RunTakingAScreenshot(const test::TempDir& dir) {
    engine::App app(test::GameApp::Options(dir));
    app.GetLog().SetEcho(false);
    app.SetService<sdk::analytics::AnalyticsService>(std::make_unique<sdk::analytics::RecordingAnalytics>());
    GameSettings settings;
    settings.developerKeys = true;
    SetUpGame(app, settings);
    engine::ScriptedPlayer player(app);
    app.GetPrefs().SetString("GameMode", "Solo");
    app.GetPrefs().SetString("SelectedCategory", "Velorian");
    player.Load("Level1");
    player.Frames(2);
    player.Key(engine::Key::P);
    player.Frames(1);
}

TEST(Screenshots, ASecondRunOfTheGameKeepsTheFirstRunsPicture) {
    test::TempDir dir;
    RunTakingAScreenshot(dir);
    RunTakingAScreenshot(dir);
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "screenshots")) {
        files.insert(entry.path().filename().string());
    }
    EXPECT_EQ(files, (std::set<std::string>{"ScreenShots_Marlowe1.png", "ScreenShots_Marlowe2.png"}));
}

}  // namespace
}  // namespace tallyra
