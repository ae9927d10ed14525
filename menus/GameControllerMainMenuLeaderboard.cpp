// The main menu's leaderboard button, which joins the login flow and the leaderboard overlay.

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "menus/GameControllerMainMenu.h"
#include "menus/UiSetters.h"
#include "services/FacebookAndPlayFabManager.h"
#include "services/LeaderboardMenu.h"
#include "services/MainMenu.h"

namespace tallyra {

namespace {

// Gives null both when the object is not found and when it lacks the component, so callers need a
// single test.
template <class T>
T* FindOn(engine::App& app, const char* objectName) {
    engine::Object* object = app.GetSceneManager().FindAny(objectName);
    return object != nullptr ? object->GetComponent<T>() : nullptr;
}

}  // namespace

// One press either starts a login or opens the overlay. While logged out the menu's canvases stay
// as they are, and the press repeated after a completed login takes the second path.
void GameControllerMainMenu::LeaderBoardButtonClicked() {
    engine::App& app = GetApp();
    if (audio != nullptr && BriefCaseSound) {
        audio->PlayOneShot(BriefCaseSound);
    }
    FacebookAndPlayFabManager& manager = FacebookAndPlayFabManager::Instance(app);
    manager.FirebaseSelectEvent("LeaderBoardButtonClicked", "8");
    bool loggedIn = manager.CheckLogIn();
    auto* login = FindOn<MainMenu>(app, "MenuSceneObject");
    if (!loggedIn) {
        if (login != nullptr) {
            login->LeaderboardLoginWithFacebook();
        }
        app.GetLog().Info("else part of LeaderBoardButtonClicked");
        return;
    }
    if (login != nullptr) {
        login->LoginWithFacebook();
    }
    // Swaps the main canvas for the overlay; BackButtonClicked makes the reverse change. The
    // overlay is shown before the board's start routine is run again below.
    SetShown(Canvas_Leaderboard, true);
    SetShown(leaderBoardSceneObject, true);
    SetShown(Canvas_MainMenu, false);
    if (auto* board = FindOn<LeaderboardMenu>(app, "LeaderboardSceneObject")) {
        board->ResetStartFunction();
    }
}

}  // namespace tallyra
