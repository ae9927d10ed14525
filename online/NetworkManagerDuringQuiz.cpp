/*
 * Prepares the quiz scene for either a live duel or local play, and handles a lost connection.
 * Awake clears what the last quiz left in the shared state, then makes this device's networked
 * player object, or a local canvas when there is no duel or that object cannot be made. The shared
 * flags belong to the app rather than to this component, so other scripts can read and set them.
 */
#include "online/NetworkManagerDuringQuiz.h"

#include <string>

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/BuildScope.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "online/ErrorHandlingScript.h"
#include "online/RoomConnection.h"
#include "sdk/room/RoomClient.h"

namespace tallyra {

namespace {

const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

}  // namespace

void NetworkManagerDuringQuiz::Awake() {
    Shared& shared = GetApp().Statics<Shared>();
    // The flags of the previous quiz would otherwise carry over. MultiPlayerActivate is
    // deliberately not among those cleared: its value from before this scene decides the branch
    // below.
    shared.CanvasCreated = false;
    GetObject().SetName("View" + std::to_string(viewId));
    shared.Player1Joined = false;
    shared.Player2Joined = false;
    shared.sharedCanvasMade = false;
    shared.duelPlaying = false;
    shared.duelOver = false;
    shared.duelPaused = false;
    shared.rejoins = 0;
    auto* client = Listen();
    // Both conditions are needed: with the flag set but only one player left in the room, the quiz
    // runs on the local canvas.
    if (shared.MultiPlayerActivate && RoomPlayerCount(GetApp()) >= 2) {
        const engine::Vec3 position = GetTransform().localPosition;
        // A result of 0 means nothing was made, and control falls through to the local canvas. Any
        // other value returns, so the two are not both made.
        if (client->Instantiate("Player", {position.x, position.y, position.z},
                                sdk::room::RotationZ(GetTransform().rotationZ)) != 0) {
            return;
        }
        GetApp().GetLog().Warning("The presence object could not be made; playing on a local canvas");
    }
    MakeOfflineCanvas();
}

void NetworkManagerDuringQuiz::MakeOfflineCanvas() {
    if (!OfflineCanvas) {
        return;
    }
    engine::BuildScope scope(GetApp());
    engine::Object& canvas = OfflineCanvas(GetObject().GetScene());
    // The canvas takes the manager's own position and rotation, as the networked player object
    // does above.
    canvas.transform.localPosition = GetTransform().localPosition;
    canvas.transform.rotationZ = GetTransform().rotationZ;
}

void NetworkManagerDuringQuiz::Update() {
    const Shared& shared = GetApp().Statics<Shared>();
    engine::Log& log = GetApp().GetLog();
    // Every frame, for reading a duel's set-up back from the log; at debug level so it stays out of the way.
    log.Debug(std::string("Player 1 joined ==") + TrueFalse(shared.Player1Joined) +
              " and Player 2 Joined ==" + TrueFalse(shared.Player2Joined));
    log.Debug(std::string("CanvasCreated: ") + TrueFalse(shared.CanvasCreated));
}

void NetworkManagerDuringQuiz::OnConnectionLost(sdk::room::DisconnectCause cause) {
    ShowConnectionFailure(GetApp(), ConnectionFailedPanel, ConnectionFailedText,
                          ConnectionFailureText(cause));
}

void NetworkManagerDuringQuiz::BackToMainMenuClick() {
    if (audio != nullptr) {
        audio->PlayOneShot(BriefCaseSound);
    }
    GetApp().GetSceneManager().LoadScene("MainMenu");
}

}  // namespace tallyra
