#pragma once

#include <memory>

#include "online/ConnectionLossWatch.h"

namespace engine {
class AudioClip;
class AudioSource;
class Object;
}  // namespace engine

namespace tallyra {

// The quiz scene's failure watch: a quiz canvas that was seen and has gone, or a lost connection to the room
// service, shows the connection-failure panel.
class ErrorHandlingScript : public ConnectionLossWatch {
public:
    void Start() override;
    void Update() override;

    // The room service could not be reached or the connection dropped: every quiz canvas is hidden.
    void OnConnectionLost() override;

    // Disconnects, then back to the main menu.
    void BackToMainMenuClick();

    engine::Object* ConnectionFailedPanel = nullptr;
    engine::AudioSource* audio = nullptr;
    std::shared_ptr<engine::AudioClip> BriefCaseSound;
    // A quiz canvas has been seen since the scene started.
    bool GameStartedFlag = false;
};

// Hides every object tagged "Canvas" and shows the panel: what a lost connection does in the quiz scene.
void ShowConnectionFailure(engine::App& app, engine::Object* connectionFailedPanel);

}  // namespace tallyra
