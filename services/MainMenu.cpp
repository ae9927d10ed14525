/*
 * Starts a login at the end of the menu's first frame and fills in the menu as the manager's
 * values arrive. The login callback merely starts three sequences, and each waits for its own
 * condition in the manager: a name, a picture or the backend login. They may therefore be met in
 * any order. The backend sequence also swaps the buttons and hands the user record to the database
 * component, with a stored preference marking that this was done.
 */
#include "services/MainMenu.h"

#include <charconv>
#include <cstdint>

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Check.h"
#include "engine/ComponentRef.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/SceneManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menus/UiSetters.h"
#include "services/Constants.h"
#include "services/FacebookAndPlayFabManager.h"
#include "services/FirebaseDatabaseScript.h"

namespace tallyra {

FacebookAndPlayFabManager& MainMenu::Manager() {
    return FacebookAndPlayFabManager::Instance(GetApp());
}

void MainMenu::Click() {
    if (audio != nullptr && BriefCaseSound) {
        audio->PlayOneShot(BriefCaseSound);
    }
}

void MainMenu::Start() {
    engine::CheckWired(GetObject(), "MainMenu",
                       {{"_nameText", _nameText},
                        {"_profileImage", _profileImage},
                        {"_postLoginActions", _postLoginActions},
                        {"_NameButton", _NameButton},
                        {"_LogInButton", _LogInButton},
                        {"audio", audio}});
    FacebookAndPlayFabManager& manager = Manager();
    // Covers a login the manager already holds when the scene starts. LoginWithFacebook returns
    // early in that case and starts no waiting sequence, so name and picture are filled in here.
    if (manager.IsLoggedOnFacebook) {
        if (_nameText != nullptr) {
            _nameText->text = manager.FacebookUserName;
        }
        if (_profileImage != nullptr) {
            _profileImage->sprite = manager.FacebookUserPictureSprite;
        }
        SetShown(_postLoginActions, true);
    }
    GetApp().GetLog().Info("Start function login with facebook");
    manager.fbLoginCheck = false;
    StartSequence(InitialLogin());
}

// Takes the same path as the login button, click sound included.
engine::Sequence MainMenu::InitialLogin() {
    co_await engine::WaitEndOfFrame{};
    LoginWithFacebook();
}

void MainMenu::LoginWithFacebook() {
    Click();
    FacebookAndPlayFabManager& manager = Manager();
    // Tested before the login state, so an empty title id logs its error even for a player who is
    // already logged in.
    if (manager.PlayFabTitleId().empty()) {
        GetApp().GetLog().Error("PlayFabTitleId is null.");
        return;
    }
    if (manager.IsLoggedOnFacebook) {
        return;
    }
    engine::ComponentRef<MainMenu> self(*this);
    // The result itself is not read: the sequences watch the manager's state, and one whose value
    // does not come simply keeps waiting. The handle covers a menu that has gone before the
    // answer.
    manager.LogOnFacebook([self](const sdk::social::LoginResult*) {
        if (self) {
            self->StartSequence(self->GetUserNameRoutine());
            self->StartSequence(self->GetUserPictureRoutine());
            self->StartSequence(self->WaitForPlayFabLogin());
        }
    });
}

void MainMenu::LeaderboardLoginWithFacebook() {
    Manager().leaderboardflag = true;
    LoginWithFacebook();
}

engine::Sequence MainMenu::GetUserNameRoutine() {
    co_await engine::WaitUntil{[this] { return !Manager().FacebookUserName.empty(); }};
    if (_nameText != nullptr) {
        _nameText->text = Manager().FacebookUserName;
    }
}

engine::Sequence MainMenu::GetUserPictureRoutine() {
    co_await engine::WaitUntil{[this] { return Manager().FacebookUserPictureSprite != nullptr; }};
    if (_profileImage != nullptr) {
        _profileImage->sprite = Manager().FacebookUserPictureSprite;
    }
}

engine::Sequence MainMenu::WaitForPlayFabLogin() {
    co_await engine::WaitUntil{[this] { return Manager().IsLoggedOnPlayFab; }};
    SetShown(_NameButton, true);
    SetShown(_LogInButton, false);
    SetShown(_postLoginActions, true);
    WriteUserRecordOnce();
}

void MainMenu::WriteUserRecordOnce() {
    engine::Prefs& prefs = GetApp().GetPrefs();
    // The mark is text: an absent one reads as "false", and any other value counts as done.
    if (prefs.GetString("DataSentFirebase", "false") != "false") {
        return;
    }
    engine::Object* holder = GetApp().GetSceneManager().Find("FirebaseDatabase");
    auto* database = holder != nullptr ? holder->GetComponent<FirebaseDatabaseScript>() : nullptr;
    if (database == nullptr) {
        // Nothing was written, so nothing is marked: the next completed login tries again.
        GetApp().GetLog().Error("MainMenu.WaitForPlayFabLogin => no FirebaseDatabase in the scene");
        return;
    }
    FacebookAndPlayFabManager& manager = Manager();
    database->writeNewUser(manager.FacebookUserEmailId, manager.FacebookUserName);
    // Set after the hand-over, which reports no outcome, so the mark means that the record was
    // passed on and not that it reached the database.
    prefs.SetString("DataSentFirebase", "true");
}

// The DataSentFirebase mark stays as it is, so logging in again on this installation, even with
// another account, writes no second record.
void MainMenu::Logout() {
    Click();
    Manager().LogOutFacebook();
    if (_profileImage != nullptr) {
        _profileImage->sprite = _noProfileSprite;
    }
    if (_nameText != nullptr) {
        _nameText->text = "My Facebook Name";
    }
    SetShown(_LogInButton, true);
    SetShown(_NameButton, false);
    SetShown(_postLoginActions, false);
}

void MainMenu::PostScoreOnPlayFab(const std::string& s) {
    if (s.empty()) {
        return;
    }
    std::int32_t value = 0;
    // The whole text must be the number. "-5" posts -5; "12a" stops at the "a" and is refused by
    // the end test; "3000000000" is beyond 32 bits and sets the error. A leading space or plus
    // sign is refused too.
    auto [end, problem] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (problem != std::errc() || end != s.data() + s.size()) {
        GetApp().GetLog().Error("MainMenu.PostScoreOnPlayFab => not a 32-bit whole number: '" + s + "'");
        return;
    }
    Manager().UpdateStat(Constants::LeaderboardName, value);
}

void MainMenu::SeeLeaderboard() {
    GetApp().GetSceneManager().LoadScene("02_LeaderboardMenu");
}

}  // namespace tallyra
