/*
 * Gets one shared quiz canvas made for a duel by remote calls between the players' presence
 * objects. Awake finds the network identity and routes its incoming calls to Receive; Start and
 * CreateCanvasWithDelay then send "InstantiateCanvas" through that identity, and Receive turns it
 * into the method of that name. The joined flags and sharedCanvasMade sit in the App's
 * NetworkManagerDuringQuiz::Shared, so separate presence objects on one device see the same state.
 */
#include "online/PlayerName.h"

#include <algorithm>
#include <string>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "online/NetworkIdentity.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "sdk/room/RoomClient.h"

namespace tallyra {

namespace {

bool CanvasPresent(engine::App& app) {
    return app.GetSceneManager().FindWithTag("Canvas") != nullptr;
}

}  // namespace

void PlayerName::Awake() {
    identity_ = GetObject().GetComponent<NetworkIdentity>();
    if (identity_ == nullptr) {
        // Without an identity the object stays unnamed and unbound; the later methods test
        // identity_ for null before they use it.
        GetApp().GetLog().Error("PlayerName: the presence object has no network identity");
        return;
    }
    GetObject().SetName("View" + std::to_string(identity_->viewId));
    // The handler keeps a bare `this`, so the identity must not deliver calls after this component
    // has gone.
    identity_->Bind([this](const sdk::room::RemoteCall& call) { Receive(call); });
}

int PlayerName::PlayerNumber() const {
    auto* client = GetApp().FindService<sdk::room::RoomClient>();
    const sdk::room::Room* room = client != nullptr ? client->CurrentRoom() : nullptr;
    if (room == nullptr || identity_ == nullptr) {
        return 0;
    }
    const auto& players = room->players;
    auto found = std::find_if(players.begin(), players.end(), [&](const sdk::room::Player& player) {
        return player.actor == identity_->owner;
    });
    // With players 4 and 7 in the list, owner 7 is at place 1 and gets number 2; a third player's
    // place 2 gives 0. The end test matters too: in a room of one, a missing owner's place would
    // be 1 and pass for player 2.
    const auto place = found - players.begin();
    return found == players.end() || place > 1 ? 0 : static_cast<int>(place) + 1;
}

void PlayerName::Start() {
    auto& shared = GetApp().Statics<NetworkManagerDuringQuiz::Shared>();
    const int number = PlayerNumber();
    if (number == 1) {
        shared.Player1Joined = true;
    } else if (number == 2) {
        shared.Player2Joined = true;
    }
    // Whichever presence object completes the pair gets here, but it sends the request only if it
    // is the first player's. The flags are then lowered, so the next pair is counted afresh.
    if (shared.Player1Joined && shared.Player2Joined) {
        if (number == 1 && identity_ != nullptr) {
            identity_->Call("InstantiateCanvas", sdk::room::Target::MasterClient);
        }
        shared.Player1Joined = false;
        shared.Player2Joined = false;
    }
    StartSequence(CreateCanvasWithDelay());
}

engine::Sequence PlayerName::CreateCanvasWithDelay() {
    co_await engine::WaitSeconds{7};
    // The number is worked out again after the wait, because the owner may have left the room
    // meanwhile, which makes it 0 and sends nothing.
    if (PlayerNumber() == 2 && !CanvasPresent(GetApp()) && identity_ != nullptr) {
        identity_->Call("InstantiateCanvas", sdk::room::Target::MasterClient);
    }
}

void PlayerName::Update() {
    engine::App& app = GetApp();
    const auto canvases = app.GetSceneManager().FindGameObjectsWithTag("Canvas");
    app.GetLog().Debug("Array Length: " + std::to_string(canvases.size()));
    // One goes only when there are exactly two, so a lone canvas is never removed.
    if (canvases.size() == 2) {
        canvases.front()->Destroy();
    }
}

// One shared canvas per quiz scene: a repeated request while one exists, or after one was made, makes none.
void PlayerName::InstantiateCanvas() {
    engine::App& app = GetApp();
    auto* client = app.FindService<sdk::room::RoomClient>();
    auto& shared = app.Statics<NetworkManagerDuringQuiz::Shared>();
    if (client == nullptr || !client->IsMasterClient()) {
        app.GetLog().Warning("InstantiateCanvas reached a device that is not the master client; ignored");
        return;
    }
    // The flag remembers a canvas made earlier even if it is gone from the scene; the tag search
    // finds one this flag knows nothing of.
    if (shared.sharedCanvasMade || CanvasPresent(app)) {
        app.GetLog().Info("InstantiateCanvas: the shared canvas exists already");
        return;
    }
    const engine::Vec3 position = GetTransform().localPosition;
    if (client->Instantiate("Canvas", {position.x, position.y, position.z},
                            sdk::room::RotationZ(GetTransform().rotationZ)) != 0) {
        // A result of 0 leaves the flag down, so a later request can try again.
        shared.sharedCanvasMade = true;
    }
}

void PlayerName::Receive(const sdk::room::RemoteCall& call) {
    engine::App& app = GetApp();
    // Neither of the presence calls takes arguments, so a call that brings some is dropped before
    // its name is looked at.
    if (!call.arguments.empty()) {
        app.GetLog().Warning("Presence call " + call.name + " with arguments was dropped");
    } else if (call.name == "InstantiateCanvas") {
        InstantiateCanvas();
    } else if (call.name == "CanvasCreatedFlag") {
        app.Statics<NetworkManagerDuringQuiz::Shared>().CanvasCreated = true;
    } else {
        app.GetLog().Warning("Unknown presence call " + call.name + " was dropped");
    }
}

}  // namespace tallyra
