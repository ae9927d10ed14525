/*
 * Runs the main menu: start-up decides between the name panel and the button set, and the button
 * handlers store what the next screen needs before they load it. The choice of quiz travels
 * through the stored preferences GameMode and SelectedCategory, while the player's name and the
 * online flag travel in app-wide statics that outlive the scene. Start must settle whether the
 * game modes are hidden before it shows the buttons, since the helpers that show them read that
 * flag. Update then refreshes the greeting and handles the back key and the developer keys.
 */
#include "menus/GameControllerMainMenu.h"

#include <utility>

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Check.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Web.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "menus/BackKey.h"
#include "menus/DeveloperKeys.h"
#include "menus/Jolt.h"
#include "menus/Look.h"
#include "menus/UiSetters.h"
#include "online/GetNameScript.h"
#include "online/Lobby2ManagerScript.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "online/RoomConnection.h"
#include "services/AdManager.h"
#include "services/FacebookAndPlayFabManager.h"
#include "services/MainMenu.h"

namespace tallyra {

namespace {

constexpr double kSecondsPerDay = 86400;
// The menu's sounds play at a fifth of the sound slider's value: at every start and while the slider moves,
// so what the player hears while dragging is what the menu plays afterwards.
constexpr float kMenuSoundScale = 0.2f;

}  // namespace

// Counts fixed spans of 86400 seconds from the start date, so a daylight-saving change in between
// moves the daily boundary by an hour. The cast drops the fraction: 36 hours after the start gives
// 1, and 12 hours before it gives 0.
long long GameControllerMainMenu::DaysSinceStart(std::time_t now) {
    std::tm start{};
    // std::tm counts years from 1900 and months from 0, so 120 and 3 mean April 2020.
    start.tm_year = 2020 - 1900;
    start.tm_mon = 3;
    start.tm_mday = 6;
    // A negative value lets mktime work out whether daylight saving applied on that date; 0 would
    // force standard time and could shift midnight by an hour.
    start.tm_isdst = -1;
    const std::time_t startSeconds = std::mktime(&start);
    return static_cast<long long>(std::difftime(now, startSeconds) / kSecondsPerDay);
}

void GameControllerMainMenu::Click() {
    // Without a source or a clip the press is silent, and the rest of the handler still runs.
    if (audio != nullptr && BriefCaseSound) {
        audio->PlayOneShot(BriefCaseSound);
    }
}

void GameControllerMainMenu::Event(const std::string& label, const std::string& number) {
    FacebookAndPlayFabManager::Instance(GetApp()).FirebaseSelectEvent(label, number);
}

bool GameControllerMainMenu::ModesHidden() {
    return FacebookAndPlayFabManager::Instance(GetApp()).modesHidden;
}

void GameControllerMainMenu::ShowAdvert() {
    // The advert object is looked up at each press; when it or its component is absent, the press
    // goes on without an advert.
    if (engine::Object* object = GetApp().GetSceneManager().Find("AdManager")) {
        if (auto* ads = object->GetComponent<AdManager>()) {
            ads->ShowInterstitial();
        }
    }
}

void GameControllerMainMenu::Start() {
    // Pairs each pointer with its name for the wiring check. A pointer added to the class is
    // covered only once it is listed here too.
    engine::CheckWired(GetObject(), "GameControllerMainMenu",
                       {{"quickStartButton", quickStartButton},
                        {"gameModesButton", gameModesButton},
                        {"multiPlayerButton", multiPlayerButton},
                        {"rateUs", rateUs},
                        {"settings", settings},
                        {"quitButton", quitButton},
                        {"aboutUs", aboutUs},
                        {"leaderBoard", leaderBoard},
                        {"welcomeTextGameObject", welcomeTextGameObject},
                        {"welcomeText", welcomeText},
                        {"SoloButton", SoloButton},
                        {"VS1Button", VS1Button},
                        {"VS4Button", VS4Button},
                        {"BackToMainMenuButton", BackToMainMenuButton},
                        {"GameStartNamePanel", GameStartNamePanel},
                        {"nameField", nameField},
                        {"settingsPanel", settingsPanel},
                        {"musicVolumeSlider", musicVolumeSlider},
                        {"soundVolumeSlider", soundVolumeSlider},
                        {"aboutUsPanel", aboutUsPanel},
                        {"LoadingPanel", LoadingPanel},
                        {"Canvas_MainMenu", Canvas_MainMenu},
                        {"Canvas_Leaderboard", Canvas_Leaderboard},
                        {"leaderBoardSceneObject", leaderBoardSceneObject},
                        {"titleButton", titleButton},
                        {"titleButtonText", titleButtonText},
                        {"settingsButton", settingsButton},
                        {"aboutUsButton", aboutUsButton},
                        {"rateUsButton", rateUsButton},
                        {"leaderboardButton", leaderboardButton},
                        {"loadingButton", loadingButton},
                        {"audio", audio}});
    engine::App& app = GetApp();
    auto& manager = FacebookAndPlayFabManager::Instance(app);

    const long long days = DaysSinceStart(app.Statics<Clock>().now());
    app.GetLog().Info("Days Difference :" + std::to_string(days));
    // Day 59 still falls in the opening period and day 60 does not; a clock set before the start
    // date gives a negative count and passes the test as well. The flag lives on the manager,
    // where the result screen reads it to hide its change-topic button. It must be set before
    // ShowMainSet runs below, which asks for it through ModesHidden.
    if (days < 60 && manager.hideGameModes) {
        manager.modesHidden = true;
        SetShown(gameModesButton, false);
    }
    Theme();
    // Runs at every menu start, so whichever way the player came here, no room or online flag is
    // carried into the next quiz.
    EndOnlinePlay();
    ApplyVolumes();

    // A player who has not given a name yet meets the name panel; after that the main set shows, with the
    // name kept.
    const Shared& shared = app.Statics<Shared>();
    SetShown(GameStartNamePanel, !shared.setNameFlag);
    // A false flag hides the whole set, so the buttons wait until ContinueAsGuestClick has taken a
    // name.
    ShowMainSet(shared.setNameFlag);
    Greet();
}

// Once a name has been given, the welcome line greets the player by the name the menu shows them under: the
// account's while logged in (the profile corner shows it too), else the one given on the name panel.
void GameControllerMainMenu::Greet() {
    const Shared& shared = GetApp().Statics<Shared>();
    if (welcomeText == nullptr || !shared.setNameFlag) {
        return;
    }
    const auto& manager = FacebookAndPlayFabManager::Instance(GetApp());
    // Being logged in is not enough: while the account name is still empty, the name from the
    // panel is used. An account name "Ann" thus wins over "Guest412", but an empty one does not.
    const bool account = manager.IsLoggedOnFacebook && !manager.FacebookUserName.empty();
    welcomeText->text = "Welcome: " + (account ? manager.FacebookUserName : shared.mainMenuPlayerName);
}

// Copies the manager's current look onto the menu's pictures and labels. Only Start calls it, so a
// look that changes later shows when the menu next starts.
void GameControllerMainMenu::Theme() {
    auto& manager = FacebookAndPlayFabManager::Instance(GetApp());
    WearPicture(titleButton, manager.genericTitleButtonImage);
    WearColour(titleButtonText, manager.genericTitleButtonText);
    for (const ThemedPair& pair : themedButtons) {
        WearPicture(pair.picture, manager.genericButtonImage);
        WearColour(pair.label, manager.genericButtonText);
    }
    WearPicture(settingsButton, manager.genericSettingsButtonImage);
    WearPicture(aboutUsButton, manager.genericAboutUsButtonImage);
    WearPicture(rateUsButton, manager.genericRateUsButtonImage);
    WearPicture(leaderboardButton, manager.genericLeaderboardButtonImage);
    WearPicture(loadingButton, manager.genericLoadingImage);
}

void GameControllerMainMenu::EndOnlinePlay() {
    engine::App& app = GetApp();
    app.Statics<Lobby2ManagerScript::Shared>().playerCountAtLevelExecution = 0;
    DisconnectFromRoomService(app);
    // The result screen picks its layout by this flag, so one left set could make a later solo
    // quiz end in online results.
    app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate = false;
}

void GameControllerMainMenu::ApplyVolumes() {
    engine::Prefs& prefs = GetApp().GetPrefs();
    if (audio != nullptr) {
        // A stored slider value of 0.4, which is also the default when nothing is stored, gives
        // 0.4 * 0.2 = 0.08.
        audio->volume = prefs.GetFloat("SoundsVolume", 0.4f) * kMenuSoundScale;
    }
    // Placing the sliders is not a change: their handlers do not run.
    if (musicVolumeSlider != nullptr) {
        musicVolumeSlider->SetValueWithoutNotify(prefs.GetFloat("MusicVolume", 0.4f));
    }
    if (soundVolumeSlider != nullptr) {
        soundVolumeSlider->SetValueWithoutNotify(prefs.GetFloat("SoundsVolume", 0.4f));
    }
}

void GameControllerMainMenu::Update() {
    engine::App& app = GetApp();
    // Repeated every frame because a login can complete, and the account name arrive, while the
    // menu is open.
    Greet();
    if (quickStartButton != nullptr) {
        Jolt(*quickStartButton);
    }
    // Here the back key quits the game, whereas on the result screen it leads to this menu.
    if (BackKeyPressed(app)) {
        Click();
        app.Quit();
    }
    // Developer keys; never while the player types a name.
    if (!DeveloperKeys::Allowed(app)) {
        return;
    }
    const engine::Input& input = app.GetInput();
    // Wipes all stored preferences, among them the volumes, the high score and the chosen mode and
    // category. The player's name and its flag are statics, not preferences, so they stay.
    if (input.GetKeyDown(engine::Key::D)) {
        app.GetPrefs().DeleteAll();
    }
    // Posts a fixed score through the login component; nothing happens if the object or the
    // component is not found.
    if (input.GetKeyDown(engine::Key::P)) {
        if (engine::Object* corner = app.GetSceneManager().Find("MenuSceneObject")) {
            if (auto* login = corner->GetComponent<MainMenu>()) {
                login->PostScoreOnPlayFab("25");
            }
        }
    }
}

// The main set as the name panel leaves it: every button, the game-modes button only while the modes are
// not hidden, and the welcome line.
void GameControllerMainMenu::ShowMainSet(bool shown) {
    for (engine::Object* object : {quickStartButton, multiPlayerButton, rateUs, settings, quitButton, aboutUs,
                                   leaderBoard, welcomeTextGameObject}) {
        SetShown(object, shown);
    }
    // Kept out of the loop because it has a second condition: hidden modes must keep this button
    // off even when the rest of the set shows.
    SetShown(gameModesButton, shown && !ModesHidden());
}

// Back from the mode set: the welcome line stays hidden.
void GameControllerMainMenu::RestoreMainSet() {
    // Undoes what GameModesButtonClick did, apart from the welcome line. Settings, about and
    // leaderboard need no restoring, because the mode set leaves them as they were.
    for (engine::Object* object : {SoloButton, VS1Button, VS4Button, BackToMainMenuButton}) {
        SetShown(object, false);
    }
    SetShown(quickStartButton, true);
    SetShown(gameModesButton, !ModesHidden());
    SetShown(multiPlayerButton, true);
    SetShown(rateUs, true);
    SetShown(quitButton, true);
}

void GameControllerMainMenu::QuickStartButtonClick() {
    engine::App& app = GetApp();
    ShowAdvert();
    Event("Quick Start Button Click", "1");
    Click();
    // Marks the coming quiz as offline, which later makes the result screen build its offline
    // results.
    app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate = false;
    // The name is held in two separate statics, so the menu's copy is handed over before the scene
    // changes.
    app.Statics<GetNameScript::Shared>().Username = app.Statics<Shared>().mainMenuPlayerName;
    ShowMainSet(false);
    SetShown(LoadingPanel, true);
    // Both preferences are written before the load and stay stored afterwards, which is how the
    // result screen's try-again can simply load Level1 for the same choice.
    app.GetPrefs().SetString("GameMode", "Solo");
    app.GetPrefs().SetString("SelectedCategory", "QuickStart");
    app.GetSceneManager().LoadScene("Level1");
}

void GameControllerMainMenu::GameModesButtonClick() {
    engine::App& app = GetApp();
    Event("Game Modes Button Click", "2");
    Click();
    app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate = false;
    app.Statics<GetNameScript::Shared>().Username = app.Statics<Shared>().mainMenuPlayerName;
    // The settings and about buttons are not in this list and stay usable in the mode set, which
    // is why their handlers call RestoreMainSet first.
    for (engine::Object* object :
         {quickStartButton, gameModesButton, multiPlayerButton, rateUs, quitButton}) {
        SetShown(object, false);
    }
    for (engine::Object* object : {SoloButton, VS1Button, VS4Button, BackToMainMenuButton}) {
        SetShown(object, true);
    }
    SetShown(welcomeTextGameObject, false);
}

// Stores the mode before the load and leaves SelectedCategory alone, so an earlier category stays
// stored until something writes a new one.
void GameControllerMainMenu::SetMode(const std::string& mode) {
    GetApp().GetPrefs().SetString("GameMode", mode);
    GetApp().GetSceneManager().LoadScene("Categories");
}

void GameControllerMainMenu::SoloButtonClick() {
    Event("Solo button Click", "3");
    Click();
    SetMode("Solo");
}

void GameControllerMainMenu::VS1ButtonClick() {
    Event("VS1ButtonClick", "4");
    Click();
    SetMode("Vs1");
}

void GameControllerMainMenu::VS4ButtonClick() {
    Event("VS4ButtonClick", "5");
    Click();
    SetMode("Vs4");
}

void GameControllerMainMenu::BackToMainMenuButtonClick() {
    RestoreMainSet();
}

void GameControllerMainMenu::MultiPlayerButtonClick() {
    engine::App& app = GetApp();
    ShowAdvert();
    Event("MultiPlayerButtonClick", "6");
    // An online match is set up as a Vs1 quiz in the quick-start category. MultiPlayerActivate is
    // not touched here, so the lobby is loaded with the flag as Start cleared it.
    app.GetPrefs().SetString("GameMode", "Vs1");
    app.GetPrefs().SetString("SelectedCategory", "QuickStart");
    Click();
    app.GetSceneManager().LoadScene("Lobby2Scene");
}

void GameControllerMainMenu::RateUsButtonClicked() {
    Event("RateUsButtonClicked Main Menu", "7");
    Click();
    FacebookAndPlayFabManager::Instance(GetApp()).RateUS();
}

void GameControllerMainMenu::SettingsButtonClicked() {
    // If the player comes from the mode set, this swaps the main buttons back in, so closing the
    // panel does not return to the mode buttons.
    RestoreMainSet();
    Click();
    SetShown(settingsPanel, true);
}

void GameControllerMainMenu::AboutUsButtonClicked() {
    RestoreMainSet();
    Click();
    SetShown(aboutUsPanel, true);
}

// Serves the leaderboard, settings and about alike by closing all of them, whichever was open. The
// main canvas has to be shown again because LeaderBoardButtonClicked hides it.
void GameControllerMainMenu::BackButtonClicked() {
    Click();
    SetShown(Canvas_Leaderboard, false);
    SetShown(leaderBoardSceneObject, false);
    SetShown(Canvas_MainMenu, true);
    SetShown(settingsPanel, false);
    SetShown(aboutUsPanel, false);
}

void GameControllerMainMenu::PrivacyPolicyButtonClicked() {
    Event("PrivacyPolicyButtonClicked", "9");
    Click();
    GetApp().GetWeb().OpenUrl(privacyPolicyUrl);
}

void GameControllerMainMenu::OthersButtonClick() {
    Click();
    GetApp().GetWeb().OpenUrl(publisherStoreUrl);
}

void GameControllerMainMenu::MoreQuizzezButtonClicked() {
    Click();
    OthersButtonClick();
}

void GameControllerMainMenu::FasebookShareButton() {
    Click();
    Event("FasebookShareButton", "10");
    FacebookAndPlayFabManager::Instance(GetApp()).ShareOnFacebook();
}

void GameControllerMainMenu::QuitButtonClick() {
    Click();
    GetApp().Quit();
}

void GameControllerMainMenu::ContinueAsGuestClick() {
    engine::App& app = GetApp();
    Shared& shared = app.Statics<Shared>();
    Click();
    SetShown(GameStartNamePanel, false);
    // A missing field counts as an empty one, so the player still gets a guest name: a drawn 412
    // gives "Guest412".
    const std::string typed = nameField != nullptr ? nameField->GetText() : std::string();
    shared.mainMenuPlayerName =
        typed.empty() ? "Guest" + std::to_string(app.GetRandom().Range(100, 900)) : typed;
    // Written directly because Greet does nothing until the flag is set below. From the next
    // Update on, Greet takes over and prefers the account's name while logged in.
    if (welcomeText != nullptr) {
        welcomeText->text = "Welcome: " + shared.mainMenuPlayerName;
    }
    ShowMainSet(true);
    // Later menu starts see this flag and skip the name panel, since the static outlives the
    // scene.
    shared.setNameFlag = true;
}

// Only stores the value; this class's own audio source follows the sound slider instead.
void GameControllerMainMenu::MusicVolumeSliderChanged() {
    if (musicVolumeSlider != nullptr) {
        GetApp().GetPrefs().SetFloat("MusicVolume", musicVolumeSlider->Value());
    }
}

void GameControllerMainMenu::SoundsVolumeSliderChanged() {
    engine::Prefs& prefs = GetApp().GetPrefs();
    if (soundVolumeSlider != nullptr) {
        prefs.SetFloat("SoundsVolume", soundVolumeSlider->Value());
    }
    // The value is read back after being stored, so what is heard matches what the next menu start
    // will use: a slider at 0.5 gives 0.5 * 0.2 = 0.1.
    if (audio != nullptr) {
        audio->volume = prefs.GetFloat("SoundsVolume", 0.5f) * kMenuSoundScale;
    }
}

}  // namespace tallyra
