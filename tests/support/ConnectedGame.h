#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/ScriptedPlayer.h"
#include "online/RoomConnection.h"
#include "scenes/Game.h"
#include "scenes/GameSettings.h"
#include "sdk/analytics/RecordingAnalytics.h"
#include "sdk/room/RoomClient.h"
#include "support/GameApp.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/UntilAnswered.h"

namespace tallyra::test {

// A headless game whose services and room service are a real tallyra-server on 127.0.0.1, for the ways
// back from online play that must end the room connection.
struct ConnectedGame {
    ConnectedGame() {
        app.GetLog().SetEcho(false);
        app.SetService<sdk::analytics::AnalyticsService>(
            std::make_unique<sdk::analytics::RecordingAnalytics>());
        GameSettings settings;
        settings.serverHost = server.Host();
        settings.serverPort = server.HttpPort();
        settings.roomServerHost = server.Host();
        settings.roomServerPort = server.RoomPort();
        SetUpGame(app, settings);
    }

    sdk::room::RoomClient& Client() { return app.Service<sdk::room::RoomClient>(); }

    // Frames until `done`, for at most 30 s of wall time: the server answers in real time, however fast the
    // virtual clock runs.
    bool FramesUntil(const std::function<bool()>& done) { return UntilAnswered(app, done, 30); }

    bool Connect() {
        return ConnectToRoomService(app, "v0.0.1") && FramesUntil([&] { return Client().IsConnected(); });
    }

    ServerProcess server;
    TempDir dir;
    engine::App app{GameApp::Options(dir)};
    engine::ScriptedPlayer player{app};
};

}  // namespace tallyra::test
