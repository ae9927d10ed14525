#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/ScriptedPlayer.h"
#include "engine/Time.h"
#include "menus/GameControllerMainMenu.h"
#include "net/room/Frame.h"
#include "net/room/Protocol.h"
#include "quiz/MultiPlayerGameController.h"
#include "scenes/Game.h"
#include "sdk/analytics/RecordingAnalytics.h"
#include "sdk/room/InMemoryRoomServer.h"
#include "sdk/room/RoomClient.h"
#include "support/TempDir.h"

namespace tallyra::test {

// The names of the remote calls a device has sent, read off its wire. While `lost` is set, what the device
// sends is lost on the way, as bytes in flight are when a link breaks.
struct SentCalls {
    std::vector<std::string> Names() const {
        std::lock_guard lock(mutex);
        return names;
    }
    mutable std::mutex mutex;
    std::vector<std::string> names;
    std::atomic<bool> lost = false;
};

// The in-memory transport, passed through unchanged; it notes the name of every remote call sent.
class NotingTransport final : public sdk::room::Transport {
public:
    NotingTransport(std::unique_ptr<sdk::room::Transport> inner, std::shared_ptr<SentCalls> sent)
        : inner_(std::move(inner)), sent_(std::move(sent)) {}
    void Open(Handler handler) override { inner_->Open(std::move(handler)); }
    void Send(const net::room::Frame& frame) override {
        std::span<const std::uint8_t> payload(frame->data() + net::room::kFrameHeaderBytes,
                                              frame->size() - net::room::kFrameHeaderBytes);
        auto decoded = net::room::DecodeClientMessage(payload);
        if (decoded.message) {
            if (const auto* call = std::get_if<net::room::msg::Call>(&*decoded.message)) {
                std::lock_guard lock(sent_->mutex);
                sent_->names.push_back(call->name);
            }
        }
        if (!sent_->lost) {
            inner_->Send(frame);
        }
    }
    void Close() override { inner_->Close(); }

private:
    std::unique_ptr<sdk::room::Transport> inner_;
    std::shared_ptr<SentCalls> sent_;
};

// One phone of an online test: the whole game, headless on its virtual clock (or, with `wallClock`, with its
// frames paced by the wall clock, as a window's are), reaching the room service through the in-memory
// server. Its player has a name on the main menu and the duel's mode and category.
struct OnlineDevice {
    OnlineDevice(sdk::room::InMemoryRoomServer& server, const std::string& name, bool wallClock = false)
        : roomServer(server), app(Options(dir, wallClock)) {
        app.GetLog().SetEcho(false);
        // A repeatable run; devices of different names draw different room names.
        app.GetRandom().Seed(static_cast<std::uint32_t>(std::hash<std::string>{}(name)));
        app.SetService<sdk::analytics::AnalyticsService>(
            std::make_unique<sdk::analytics::RecordingAnalytics>());
        GameSettings settings;
        settings.roomTransports = [transports = server.Transports(), noted = sent] {
            return std::make_unique<NotingTransport>(transports(), noted);
        };
        SetUpGame(app, settings);
        app.GetPrefs().SetString("GameMode", "Vs1");
        app.GetPrefs().SetString("SelectedCategory", "QuickStart");
        auto& menu = app.Statics<GameControllerMainMenu::Shared>();
        menu.setNameFlag = true;
        menu.mainMenuPlayerName = name;
    }

    static engine::AppOptions Options(const TempDir& dir, bool wallClock = false) {
        engine::AppOptions options;
        options.dataDir = dir.Path();
        options.assetsDir = TALLYRA_ASSETS_DIR;
        options.realtime = wallClock;
        return options;
    }

    void EnterLobby() { app.GetSceneManager().LoadScene("Lobby2Scene"); }
    std::string Scene() { return app.GetSceneManager().CurrentSceneName(); }
    sdk::room::RoomClient& Client() { return app.Service<sdk::room::RoomClient>(); }
    MultiPlayerGameController* Controller() {
        return app.GetSceneManager().FindObjectOfType<MultiPlayerGameController>();
    }
    MultiPlayerGameController::Shared& Results() { return app.Statics<MultiPlayerGameController::Shared>(); }
    bool Logged(const std::string& text) { return app.GetLog().Contains(text); }

    // The room service it reaches; its delayed deliveries are handed over as the devices run.
    sdk::room::InMemoryRoomServer& roomServer;
    TempDir dir;
    engine::App app;
    engine::ScriptedPlayer player{app};
    std::shared_ptr<SentCalls> sent = std::make_shared<SentCalls>();
};

using Devices = std::vector<OnlineDevice*>;

// The room's clock read off a device's engine clock (0 until the device exists), so that what the room
// times (kept seats, batched lobby updates) goes by the devices' own time.
inline sdk::room::InMemoryRoomServer::ClockFunction RoomClockOf(OnlineDevice* const& device) {
    return [&device] {
        return net::room::Clock::time_point(std::chrono::duration_cast<net::room::Clock::duration>(
            std::chrono::duration<double>(device != nullptr ? device->app.GetTime().Now() : 0)));
    };
}

// One frame of each device in turn, the room's due deliveries handed over first.
inline void FrameEach(Devices devices) {
    for (OnlineDevice* device : devices) {
        device->roomServer.Pump();
        device->app.Frame();
    }
}

// Runs the devices side by side, one frame each in turn, for `seconds` of their virtual clocks.
inline void RunBoth(Devices devices, double seconds) {
    const int frames = static_cast<int>(seconds * 60 + 0.5);
    for (int i = 0; i < frames; ++i) {
        FrameEach(devices);
    }
}

// Runs them until `done` holds, for at most `maxSeconds`; whether it came.
inline bool RunBothUntil(Devices devices, const std::function<bool()>& done, double maxSeconds) {
    const int frames = static_cast<int>(maxSeconds * 60 + 0.5);
    for (int i = 0; i < frames; ++i) {
        if (done()) {
            return true;
        }
        FrameEach(devices);
    }
    return done();
}

}  // namespace tallyra::test
