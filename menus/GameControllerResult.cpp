/*
 * Shows how a quiz ended, records its score and leads on to the next screen. Start hides the
 * position slots, finds the account manager, builds online or offline results by the shared online
 * flag, and then deals with the high score. Handlers that leave for the main menu first set the
 * menu's name flag, so it opens on its buttons and not on the name panel. The back key and the
 * online-menu and change-topic handlers also leave the room and clear the online flag, so that a
 * finished duel does not colour the next quiz.
 */
#include "menus/GameControllerResult.h"

#include <algorithm>
#include <utility>

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Check.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/SceneManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menus/BackKey.h"
#include "menus/DailyQuiz.h"
#include "menus/GameControllerMainMenu.h"
#include "menus/Jolt.h"
#include "menus/Look.h"
#include "menus/UiSetters.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "online/RoomConnection.h"
#include "quiz/MultiPlayerGameController.h"
#include "services/AdManager.h"
#include "services/Constants.h"
#include "services/FacebookAndPlayFabManager.h"

namespace tallyra {

void GameControllerResult::Event(const std::string& label, const std::string& number) {
    FacebookAndPlayFabManager::Instance(GetApp()).FirebaseSelectEvent(label, number);
}

void GameControllerResult::Click() {
    if (audio != nullptr && BriefCaseSound) {
        audio->PlayOneShot(BriefCaseSound);
    }
}

void GameControllerResult::ShowAdvert() {
    // A missing advert object or component is passed over, so try again and change topic still
    // load their scenes.
    if (engine::Object* object = GetApp().GetSceneManager().Find("AdManager")) {
        if (auto* ads = object->GetComponent<AdManager>()) {
            ads->ShowInterstitial();
        }
    }
}

void GameControllerResult::Theme() {
    auto& manager = FacebookAndPlayFabManager::Instance(GetApp());
    WearPicture(titleButton, manager.genericTitleButtonImage);
    WearColour(titleButtonText, manager.genericTitleButtonText);
    // These nine pairs share the generic button picture and label colour, so a new ordinary button
    // needs only a row here.
    const std::pair<engine::Image*, engine::Text*> ordinary[] = {
        {Player1Background, Player1BackgroundText},
        {Player2Background, Player2BackgroundText},
        {Player3Background, Player3BackgroundText},
        {Player4Background, Player4BackgroundText},
        {shareButton, shareButtonText},
        {onlineMainMenuButton, onlineMainMenuButtonText},
        {offlineMainMenuButton, offlineMainMenuButtonText},
        {tryAgainButton, tryAgainButtonText},
        {changeTopicButton, changeTopicButtonText}};
    for (const auto& [picture, text] : ordinary) {
        WearPicture(picture, manager.genericButtonImage);
        WearColour(text, manager.genericButtonText);
    }
    // Kept out of the table because it wears a picture of its own, though its label shares the
    // common colour.
    WearPicture(rateUsButton, manager.genericRateUsButtonImage);
    WearColour(rateUsButtonText, manager.genericButtonText);
}

void GameControllerResult::Start() {
    // Some names differ only in the case of the first letter: RateUsButton is what Update jolts,
    // while rateUsButton is the picture Theme dresses. Keep each string matched to its own
    // pointer.
    engine::CheckWired(GetObject(), "GameControllerResult",
                       {{"Position1Container", Position1Container},
                        {"Position2Container", Position2Container},
                        {"Position3Container", Position3Container},
                        {"Position4Container", Position4Container},
                        {"Position1NameText", Position1NameText},
                        {"Position2NameText", Position2NameText},
                        {"Position3NameText", Position3NameText},
                        {"Position4NameText", Position4NameText},
                        {"Position1ScoreText", Position1ScoreText},
                        {"Position2ScoreText", Position2ScoreText},
                        {"Position3ScoreText", Position3ScoreText},
                        {"Position4ScoreText", Position4ScoreText},
                        {"Position1Image", Position1Image},
                        {"Position2Image", Position2Image},
                        {"Position3Image", Position3Image},
                        {"Position4Image", Position4Image},
                        {"CorrectText", CorrectText},
                        {"IncorrectText", IncorrectText},
                        {"ScoreTextPlayer1", ScoreTextPlayer1},
                        {"ScoreTextPlayer2", ScoreTextPlayer2},
                        {"WinOrLostText", WinOrLostText},
                        {"TryAgainButton", TryAgainButton},
                        {"OfflineMainMenuButton", OfflineMainMenuButton},
                        {"OnlineMainMenuButton", OnlineMainMenuButton},
                        {"RateUsButton", RateUsButton},
                        {"titleButton", titleButton},
                        {"titleButtonText", titleButtonText},
                        {"Player1Background", Player1Background},
                        {"Player2Background", Player2Background},
                        {"Player3Background", Player3Background},
                        {"Player4Background", Player4Background},
                        {"Player1BackgroundText", Player1BackgroundText},
                        {"Player2BackgroundText", Player2BackgroundText},
                        {"Player3BackgroundText", Player3BackgroundText},
                        {"Player4BackgroundText", Player4BackgroundText},
                        {"shareButton", shareButton},
                        {"shareButtonText", shareButtonText},
                        {"onlineMainMenuButton", onlineMainMenuButton},
                        {"onlineMainMenuButtonText", onlineMainMenuButtonText},
                        {"offlineMainMenuButton", offlineMainMenuButton},
                        {"offlineMainMenuButtonText", offlineMainMenuButtonText},
                        {"tryAgainButton", tryAgainButton},
                        {"tryAgainButtonText", tryAgainButtonText},
                        {"changeTopicButton", changeTopicButton},
                        {"changeTopicButtonText", changeTopicButtonText},
                        {"rateUsButton", rateUsButton},
                        {"rateUsButtonText", rateUsButtonText},
                        {"audio", audio}});
    engine::App& app = GetApp();
    // The main menu's Start decides this flag. The field is a picture, so the object that carries
    // it is fetched and switched off.
    if (FacebookAndPlayFabManager::Instance(app).modesHidden && changeTopicButton != nullptr) {
        changeTopicButton->GetObject().SetActive(false);
    }
    Theme();
    // Positions count from 1 to 4. Hiding them all before a builder runs keeps a position that is
    // not filled from showing.
    for (int position = 1; position <= 4; ++position) {
        if (engine::Object* container = SlotAt(position).container) {
            container->SetActive(false);
        }
    }
    Event("Results Screen", "16");

    // FPlay stays null when the object or its component is not found. It has to be set before
    // RaiseHighScore, which posts nothing while it is null.
    engine::Object* managerObject = app.GetSceneManager().Find("TallyraManager");
    FPlay = managerObject != nullptr ? managerObject->GetComponent<FacebookAndPlayFabManager>() : nullptr;

    // These counters are what the quiz left in shared state. The correct count is cast to a whole
    // number for its text, so 7.0 reads "Correct: 7" and not "Correct: 7.000000".
    const auto& results = app.Statics<MultiPlayerGameController::Shared>();
    // The correct count is kept as a float but is always whole.
    SetText(CorrectText, "Correct: " + std::to_string(static_cast<long long>(results.CorrectAnswersCounter)));
    SetText(IncorrectText, "Incorrect: " + std::to_string(results.WrongAnswersCounter));

    // The flag must still be as the quiz left it, which is why the exits clear it only on the way
    // out.
    if (app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate) {
        BuildOnlineResults();
    } else {
        BuildOfflineResults();
    }
    RaiseHighScore();
}

// The device keeps its best score; the board is given the score of the quiz just played, after every quiz
// while logged in, and keeps each account's best itself. The device's best may have been reached under
// another account (or none), so it is never posted.
void GameControllerResult::RaiseHighScore() {
    engine::Prefs& prefs = GetApp().GetPrefs();
    const int score = GetApp().Statics<MultiPlayerGameController::Shared>().Player1Score;
    // With 40 stored, a score of 30 leaves the 40 in place, yet 30 is what gets posted below. With
    // nothing stored the best counts as 0, so a score of 0 writes nothing.
    if (score > prefs.GetInt("playerHighScore", 0)) {
        prefs.SetInt("playerHighScore", score);
    }
    if (FPlay != nullptr && FPlay->IsLoggedOnFacebook) {
        FPlay->UpdateStat(Constants::LeaderboardName, score);
    }
}

void GameControllerResult::Update() {
    engine::App& app = GetApp();
    if (RateUsButton != nullptr) {
        Jolt(*RateUsButton);
    }
    if (BackKeyPressed(app)) {
        Click();
        // A reference, so the assignment below clears the shared flag itself and not a copy.
        bool& online = app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate;
        if (online) {
            DisconnectFromRoomService(app);
            online = false;
        }
        // Without this the menu would open on the name panel if no name had been given there in
        // this run.
        app.Statics<GameControllerMainMenu::Shared>().setNameFlag = true;
        app.GetSceneManager().LoadScene("MainMenu");
    }
}

void GameControllerResult::TryAgainClick() {
    ShowAdvert();
    Event("Results Try Again Button Clicked", "21");
    Click();
    engine::App& app = GetApp();
    // The daily quiz is played once a day: trying it again goes to the menu, whose daily button then shows
    // the day's result (or, once a new day has begun, starts that day's quiz).
    if (app.GetPrefs().GetString("SelectedCategory") == DailyQuiz::kCategory) {
        // The request is left in shared state before the load, for the menu to find once it runs.
        app.Statics<DailyQuiz::Shared>().pressOnMenu = true;
        app.Statics<GameControllerMainMenu::Shared>().setNameFlag = true;
        app.GetSceneManager().LoadScene("MainMenu");
        return;
    }
    // The same mode and category as the quiz just played: both are still stored.
    app.GetSceneManager().LoadScene("Level1");
}

// Touches no online state; the menu's Start ends online play in any case.
void GameControllerResult::OfflineMainMenuClick() {
    Event("Results Offline Main Menu Button Clicked", "22");
    Click();
    GetApp().Statics<GameControllerMainMenu::Shared>().setNameFlag = true;
    GetApp().GetSceneManager().LoadScene("MainMenu");
}

void GameControllerResult::OnlineMainMenuClick() {
    engine::App& app = GetApp();
    Event("Results Online Main Menu Button Clicked", "23");
    Click();
    // Disconnects without testing the online flag first, as the menu's own EndOnlinePlay does.
    DisconnectFromRoomService(app);
    app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate = false;
    app.Statics<GameControllerMainMenu::Shared>().setNameFlag = true;
    app.GetSceneManager().LoadScene("MainMenu");
}

void GameControllerResult::TryAnotherQuizzesButtonClick() {
    ShowAdvert();
    Event("Change Topic Button Click", "240");
    // The next quiz is not the duel: the room and the online state go with the duel's results.
    engine::App& app = GetApp();
    // Categories is loaded without passing through the menu, so EndOnlinePlay does not run on this
    // path. If the flag stayed set, the next quiz would still count as online and end in online
    // results.
    bool& online = app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate;
    if (online) {
        DisconnectFromRoomService(app);
        online = false;
    }
    app.GetSceneManager().LoadScene("Categories");
}

void GameControllerResult::RateUsButtonClicked() {
    Event("RateUs Result Button Clicked", "24");
    Click();
    FacebookAndPlayFabManager::Instance(GetApp()).RateUS();
}

// Shares at once when logged in; otherwise it notes the wish to share and, where possible, starts
// a login that the share will follow.
void GameControllerResult::FacebookShareButtonClicked() {
    Event("Facebook Share Button Click", "25");
    FacebookAndPlayFabManager& manager = FacebookAndPlayFabManager::Instance(GetApp());
    if (manager.CheckLogIn()) {
        manager.ShareOnFacebook();
        return;
    }
    // The manager shares by itself once the login has completed.
    manager.shareflag = true;
    // The login is not attempted without a title id; the press ends with a log entry.
    if (manager.PlayFabTitleId().empty()) {
        GetApp().GetLog().Error("PlayFabTitleId is null.");
        return;
    }
    // Reached when CheckLogIn says no although the manager already holds the player as logged on;
    // a second login is not started then.
    if (manager.IsLoggedOnFacebook) {
        return;
    }
    // The callback is empty because this screen needs nothing from the result: the share is driven
    // by shareflag, which was set before the login began.
    manager.LogOnFacebook([](const sdk::social::LoginResult*) {});
}

}  // namespace tallyra
