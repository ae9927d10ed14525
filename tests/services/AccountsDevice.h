#pragma once

// One phone of the accounts tests: the game on a headless App, talking to the real server through the
// recording proxy, with the login dialog answered by the test, on the game's own main menu.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/ScriptedPlayer.h"
#include "scenes/Game.h"
#include "sdk/analytics/RecordingAnalytics.h"
#include "sdk/social/Social.h"
#include "services/FacebookAndPlayFabManager.h"
#include "services/RecordingProxy.h"
#include "services/TestLoginDialog.h"
#include "support/UntilAnswered.h"

namespace tallyra::test {

class AccountsDevice {
public:
    // With `recordAnalytics` the events stay in a recorder on the phone; without, they go to the server. With
    // `gameDialog` the player logs in through the game's own dialog instead of the test's.
    AccountsDevice(const RecordingProxy& proxy, const std::filesystem::path& dataDir,
                   bool recordAnalytics = true, bool gameDialog = false)
        : AccountsDevice(proxy.Host(), proxy.Port(), dataDir, recordAnalytics, gameDialog) {}
    // The same, talking to whatever listens at host:port.
    AccountsDevice(const std::string& host, int port, const std::filesystem::path& dataDir,
                   bool recordAnalytics = true, bool gameDialog = false)
        : app(Options(dataDir)) {
        app.GetLog().SetEcho(false);
        if (recordAnalytics) {
            app.SetService<sdk::analytics::AnalyticsService>(
                std::make_unique<sdk::analytics::RecordingAnalytics>());
        }
        GameSettings settings;
        settings.serverHost = host;
        settings.serverPort = port;
        SetUpGame(app, settings);
        if (!gameDialog) {
            auto login = std::make_unique<TestLoginDialog>();
            dialog = login.get();
            app.Service<sdk::social::Social>().SetLoginDialog(std::move(login));
        }
    }

    static engine::AppOptions Options(const std::filesystem::path& dataDir) {
        engine::AppOptions options;
        options.dataDir = dataDir;
        options.assetsDir = TALLYRA_ASSETS_DIR;
        return options;
    }

    FacebookAndPlayFabManager& Manager() { return FacebookAndPlayFabManager::Instance(app); }
    sdk::social::Social& Social() { return app.Service<sdk::social::Social>(); }
    sdk::analytics::RecordingAnalytics& Analytics() {
        return static_cast<sdk::analytics::RecordingAnalytics&>(
            app.Service<sdk::analytics::AnalyticsService>());
    }
    template <class T>
    T& On(const char* objectName) {
        return *app.GetSceneManager().FindAny(objectName)->GetComponent<T>();
    }

    // Frames, one after another, until `done` holds; the server's answers take real time, so the limit is
    // in seconds of the wall clock.
    bool Until(const std::function<bool()>& done, double wallSeconds = 20) {
        return UntilAnswered(app, done, wallSeconds);
    }
    // Frames for that long on the wall clock: time for answers that should not come.
    void Settle(double wallSeconds = 0.5) {
        Until([] { return false; }, wallSeconds);
    }

    // The main menu, the way the game opens it: its first frame makes the silent login check. A first
    // start's name panel is passed as a guest.
    void OpenMenu() {
        player.Load("MainMenu");
        player.Frames(1);
        if (player.Shown("GameStartNamePanel")) {
            player.Click("ContinueAsGuestButton");
        }
    }

    // Opens the menu and presses the login button, the dialog answering with that account.
    void LogInLeavingTheProfile(const std::string& email) {
        OpenMenu();
        dialog->answer = TestLoginDialog::Credentials{email, "password1"};
        player.Click("LogInButton");
    }

    // The same, up to the complete profile.
    void LogIn(const std::string& email) {
        LogInLeavingTheProfile(email);
        ASSERT_TRUE(Until([&] {
            return Manager().FacebookUserPictureSprite != nullptr && !Manager().FacebookUserName.empty();
        }));
        ASSERT_TRUE(Until([&] { return player.Shown("NameButton"); }));
    }

    engine::App app;
    engine::ScriptedPlayer player{app};
    TestLoginDialog* dialog = nullptr;
};

}  // namespace tallyra::test
