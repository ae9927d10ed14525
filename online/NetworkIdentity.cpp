/*
 * Ties an object to the room client under its view identifier and passes incoming remote calls to
 * one handler. Calls go from the client to Receive, then to the handler or, before Bind, into a
 * queue that Bind empties.
 */
#include "online/NetworkIdentity.h"

#include "engine/App.h"
#include "engine/Log.h"
#include "sdk/room/RoomClient.h"

namespace tallyra {

void NetworkIdentity::Awake() {
    // viewId must be set before Awake runs; an object whose id is still 0 is not registered and
    // receives no calls.
    if (auto* client = GetApp().FindService<sdk::room::RoomClient>(); client != nullptr && viewId != 0) {
        client->RegisterView(viewId, [this](const sdk::room::RemoteCall& call) { Receive(call); });
        registered_ = true;
    }
}

void NetworkIdentity::OnDestroy() {
    if (auto* client = GetApp().FindService<sdk::room::RoomClient>(); client != nullptr && registered_) {
        client->UnregisterView(viewId);
    }
    registered_ = false;
}

void NetworkIdentity::Receive(const sdk::room::RemoteCall& call) {
    if (handler_) {
        handler_(call);
        return;
    }
    // With 64 calls waiting, the next one is logged and dropped; the older ones keep their place.
    if (waiting_.size() >= kMaxWaitingCalls) {
        GetApp().GetLog().Warning("View " + std::to_string(viewId) + ": call " + call.name +
                                  " dropped: too many calls before the object was ready");
        return;
    }
    waiting_.push_back(call);
}

void NetworkIdentity::Bind(Handler handler) {
    handler_ = std::move(handler);
    while (handler_ && !waiting_.empty()) {
        // Taken off the queue before the handler runs, so a handler that calls Bind again cannot
        // get the same call twice.
        sdk::room::RemoteCall call = std::move(waiting_.front());
        waiting_.pop_front();
        handler_(call);
    }
}

bool NetworkIdentity::Call(const std::string& name, sdk::room::Target target,
                           sdk::room::Arguments arguments) {
    auto* client = GetApp().FindService<sdk::room::RoomClient>();
    if (client == nullptr || !client->InRoom()) {
        GetApp().GetLog().Info("No room connection: " + name + " not sent");
        return false;
    }
    return client->Call(viewId, name, target, std::move(arguments));
}

}  // namespace tallyra
