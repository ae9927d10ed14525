#include "online/ErrorHandlingScript.h"

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "online/RoomConnection.h"
#include "sdk/room/RoomClient.h"

namespace tallyra {

void ShowConnectionFailure(engine::App& app, engine::Object* connectionFailedPanel) {
    for (engine::Object* canvas : app.GetSceneManager().FindGameObjectsWithTag("Canvas")) {
        canvas->SetActive(false);
    }
    if (connectionFailedPanel != nullptr) {
        connectionFailedPanel->SetActive(true);
    }
}

void ErrorHandlingScript::Start() {
    GameStartedFlag = false;
    if (auto* client = GetApp().FindService<sdk::room::RoomClient>(); client != nullptr && !listening_) {
        client->AddListener(this);
        listening_ = true;
    }
}

void ErrorHandlingScript::OnDestroy() {
    if (auto* client = GetApp().FindService<sdk::room::RoomClient>(); client != nullptr && listening_) {
        client->RemoveListener(this);
    }
    listening_ = false;
}

void ErrorHandlingScript::OnConnectionFailed(sdk::room::DisconnectCause) { OnConnectionLost(); }

// Leaving on purpose (the panel's own button) is no failure.
void ErrorHandlingScript::OnDisconnected(sdk::room::DisconnectCause cause) {
    if (cause != sdk::room::DisconnectCause::ClientDisconnect) {
        OnConnectionLost();
    }
}

void ErrorHandlingScript::Update() {
    if (GetApp().GetSceneManager().FindWithTag("Canvas") != nullptr) {
        GameStartedFlag = true;
    } else if (GameStartedFlag && ConnectionFailedPanel != nullptr) {
        ConnectionFailedPanel->SetActive(true);
    }
}

void ErrorHandlingScript::OnConnectionLost() { ShowConnectionFailure(GetApp(), ConnectionFailedPanel); }

void ErrorHandlingScript::BackToMainMenuClick() {
    DisconnectFromRoomService(GetApp());
    if (audio != nullptr) {
        audio->PlayOneShot(BriefCaseSound);
    }
    GetApp().GetSceneManager().LoadScene("MainMenu");
}

}  // namespace tallyra
