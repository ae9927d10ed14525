#pragma once

#include <string>

#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "support/OnlineDevice.h"

namespace tallyra::test {

// Two phones that meet through the lobby: `first` enters it, then `second` a few seconds later; both
// play on until the shared quiz canvas shows its first question on each.
struct Duel {
    explicit Duel(bool aFirst = true) {
        OnlineDevice& first = aFirst ? a : b;
        OnlineDevice& second = aFirst ? b : a;
        first.EnterLobby();
        RunBoth({&a, &b}, 3);
        second.EnterLobby();
        started = RunBothUntil(
            {&a, &b}, [&] { return Playing(a) && Playing(b); }, 30);
    }

    // The shared canvas is shown and its quiz has taken both orders.
    static bool Playing(OnlineDevice& device) {
        engine::Object* canvas = device.app.GetSceneManager().Find("Canvas");
        return canvas != nullptr && canvas->ActiveInHierarchy() && device.Controller() != nullptr &&
               device.app.Statics<NetworkManagerDuringQuiz::Shared>().duelPlaying &&
               !device.player.Shown("GameSettingCanvas");
    }

    static std::string Question(OnlineDevice& device) { return device.player.Text("Question"); }

    void Both(double seconds) { RunBoth({&a, &b}, seconds); }

    // The room goes by Ayla's clock: a seat kept for a broken connection expires on the devices' own time.
    OnlineDevice* clockOwner = &a;
    sdk::room::InMemoryRoomServer server{{}, RoomClockOf(clockOwner)};
    OnlineDevice a{server, "Ayla"};
    OnlineDevice b{server, "Bram"};
    bool started = false;
};

}  // namespace tallyra::test
