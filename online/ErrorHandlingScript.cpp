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
    Listen();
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
