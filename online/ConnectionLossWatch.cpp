/*
 * Ties a component to the room client's events for as long as it lives, and turns failed
 * connections and unintended disconnects into one OnConnectionLost call.
 */
#include "online/ConnectionLossWatch.h"

#include "engine/App.h"
#include "sdk/room/RoomClient.h"

namespace tallyra {

sdk::room::RoomClient* ConnectionLossWatch::Listen() {
    auto* client = GetApp().FindService<sdk::room::RoomClient>();
    // The flag keeps repeated calls from adding this listener twice, and tells OnDestroy whether
    // there is one to remove.
    if (client != nullptr && !listening_) {
        client->AddListener(this);
        listening_ = true;
    }
    return client;
}

void ConnectionLossWatch::OnDestroy() {
    if (auto* client = GetApp().FindService<sdk::room::RoomClient>(); client != nullptr && listening_) {
        client->RemoveListener(this);
    }
    listening_ = false;
}

void ConnectionLossWatch::OnConnectionFailed(sdk::room::DisconnectCause cause) {
    OnConnectionLost(cause);
}

// Leaving on purpose (the failure panel's own button) is no failure.
void ConnectionLossWatch::OnDisconnected(sdk::room::DisconnectCause cause) {
    if (cause != sdk::room::DisconnectCause::ClientDisconnect) {
        OnConnectionLost(cause);
    }
}

}  // namespace tallyra
