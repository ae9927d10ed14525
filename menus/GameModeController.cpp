/*
 * Each mode button hands its own string to one shared path that clicks, stores the string and
 * loads the next scene. The button and the key that lead back to MainMenu leave the stored mode as
 * it was.
 */
#include "menus/GameModeController.h"

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Check.h"
#include "engine/Prefs.h"
#include "engine/SceneManager.h"
#include "menus/BackKey.h"

namespace tallyra {

void GameModeController::Start() {
    engine::CheckWired(GetObject(), "GameModeController", {{"audio", audio}});
    if (audio != nullptr) {
        // Sounds play at a fifth of the stored volume: the default 0.5 gives 0.1.
        audio->volume = GetApp().GetPrefs().GetFloat("SoundsVolume", 0.5f) * 0.2f;
    }
}

void GameModeController::Update() {
    if (BackKeyPressed(GetApp())) {
        GetApp().GetSceneManager().LoadScene("MainMenu");
    }
}

void GameModeController::SoloButtonClicked() {
    Choose("Solo");
}
void GameModeController::Vs1ButtonClicked() {
    Choose("Vs1");
}
void GameModeController::Vs4ButtonCLicked() {
    Choose("Vs4");
}

void GameModeController::MainMenuButtonClicked() {
    Click();
    GetApp().GetSceneManager().LoadScene("MainMenu");
}

void GameModeController::Choose(const char* mode) {
    Click();
    // The results screen compares this string exactly, and a mode it does not know shows no slot.
    GetApp().GetPrefs().SetString("GameMode", mode);
    GetApp().GetSceneManager().LoadScene("Categories");
}

void GameModeController::Click() {
    if (audio != nullptr && BriefCaseSound) {
        audio->PlayOneShot(BriefCaseSound);
    }
}

}  // namespace tallyra
