#pragma once

#include <functional>
#include <memory>

#include "engine/Component.h"
#include "online/ConnectionLossWatch.h"

namespace engine {
class AudioClip;
class AudioSource;
class Object;
class Scene;
class Text;
}  // namespace engine

namespace tallyra {

// The quiz scene's network presence: makes the local quiz canvas, or this device's presence object in a
// live duel; watches the connection while the quiz runs.
class NetworkManagerDuringQuiz : public ConnectionLossWatch {
public:
    // Class-level state.
    struct Shared {
        // A live online duel is being set up or played.
        bool MultiPlayerActivate = false;
        // This device has seen the presence objects "View1001" / "View2001" start.
        bool Player1Joined = false;
        bool Player2Joined = false;
        // Set by the remote call CanvasCreatedFlag; only logged.
        bool CanvasCreated = false;
        // The master client made the shared quiz canvas of this quiz scene; it makes no second one.
        bool sharedCanvasMade = false;
        // The duel of this quiz scene: its first question is shown (both orders are in), and its last
        // question is closed on this device. Cleared when the scene starts.
        bool duelPlaying = false;
        bool duelOver = false;
        // The duel holds, countdowns and answers alike: a player's connection broke and its seat waits.
        bool duelPaused = false;
        // How often this device took its seat back in the quiz scene: each time the room delivers again
        // every buffered call.
        int rejoins = 0;
    };

    // Runs when the quiz scene has been built, before any of its components starts.
    void Awake() override;
    void Update() override;

    // The room service could not be reached or the connection dropped.
    void OnConnectionLost(sdk::room::DisconnectCause cause) override;
    // Back to the main menu without disconnecting: the menu disconnects when it starts.
    void BackToMainMenuClick();

    // Makes a ready-wired local quiz canvas in the scene.
    std::function<engine::Object&(engine::Scene&)> OfflineCanvas;
    engine::Object* ConnectionFailedPanel = nullptr;
    engine::Text* ConnectionFailedText = nullptr;
    engine::AudioSource* audio = nullptr;
    std::shared_ptr<engine::AudioClip> BriefCaseSound;
    // The manager's own network identity, a scene object's (below 1000).
    int viewId = 1;

private:
    void MakeOfflineCanvas();
};

}  // namespace tallyra
