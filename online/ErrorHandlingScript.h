#pragma once

#include <memory>

#include "engine/Component.h"
#include "sdk/room/RoomListener.h"

namespace engine {
class AudioClip;
class AudioSource;
class Object;
}  // namespace engine

namespace tallyra {

// The quiz scene's failure watch: a quiz canvas that was seen and has gone, or a lost connection to the room
// service, shows the connection-failure panel.
class ErrorHandlingScript : public engine::Component, public sdk::room::RoomListener {
public:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void OnConnectionFailed(sdk::room::DisconnectCause cause) override;
    void OnDisconnected(sdk::room::DisconnectCause cause) override;

    // The room service could not be reached or the connection dropped: every quiz canvas is hidden.
    void OnConnectionLost();

    // Disconnects, then back to the main menu.
    void BackToMainMenuClick();

    engine::Object* ConnectionFailedPanel = nullptr;
    engine::AudioSource* audio = nullptr;
    std::shared_ptr<engine::AudioClip> BriefCaseSound;
    // A quiz canvas has been seen since the scene started.
    bool GameStartedFlag = false;

private:
    bool listening_ = false;
};

// Hides every object tagged "Canvas" and shows the panel: what a lost connection does in the quiz scene.
void ShowConnectionFailure(engine::App& app, engine::Object* connectionFailedPanel);

}  // namespace tallyra
