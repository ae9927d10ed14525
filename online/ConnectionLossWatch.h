#pragma once

#include "engine/Component.h"
#include "sdk/room/RoomListener.h"

namespace sdk::room {
class RoomClient;
}

namespace tallyra {

// A quiz-scene component that hears of its room connection failing: from Listen to its destruction it
// listens to the game's room client, and a connection that fails or drops (not one the player ends on
// purpose) calls OnConnectionLost with its cause.
class ConnectionLossWatch : public engine::Component, public sdk::room::RoomListener {
public:
    void OnDestroy() override;

    void OnConnectionFailed(sdk::room::DisconnectCause cause) override;
    void OnDisconnected(sdk::room::DisconnectCause cause) override;

    // The room service could not be reached or the connection dropped.
    virtual void OnConnectionLost(sdk::room::DisconnectCause cause) = 0;

protected:
    // Starts listening, once; the game's room client, or null when it has none.
    sdk::room::RoomClient* Listen();

private:
    bool listening_ = false;
};

}  // namespace tallyra
