#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {
class AudioClip;
class AudioSource;
class Image;
class InputField;
class Object;
class Slider;
class Text;
}  // namespace engine

namespace tallyra {

// The main menu, on the object "GameControllerMainMenu": the name panel, the main and mode button sets,
// settings with the volume sliders, about, and the ways into every other screen. Starting it ends any
// online play.
class GameControllerMainMenu : public engine::Component {
public:
    // Class-level state.
    struct Shared {
        // The name given on the name panel, or "Guest" and a number from 100 to 899.
        std::string mainMenuPlayerName;
        // A player name has been given; the lobby then skips its name panel.
        bool setNameFlag = false;
    };

    // The device's wall clock, read once when the menu starts; tests set their own date.
    struct Clock {
        std::function<std::time_t()> now = [] { return std::time(nullptr); };
    };

    // Whole days from 6 April 2020, 00:00 local time, to `now`, truncated toward zero: a clock set before
    // that date gives 0 or less.
    static long long DaysSinceStart(std::time_t now);

    void Start() override;
    void Update() override;

    void QuickStartButtonClick();
    void GameModesButtonClick();
    void SoloButtonClick();
    void VS1ButtonClick();
    void VS4ButtonClick();
    void BackToMainMenuButtonClick();
    void MultiPlayerButtonClick();
    void RateUsButtonClicked();
    // The leaderboard button. Logged in on the social network: the overlay opens on the first global page.
    // Not logged in: the login starts, and the account manager presses this again once it has completed.
    void LeaderBoardButtonClicked();
    void SettingsButtonClicked();
    void AboutUsButtonClicked();
    void BackButtonClicked();
    void PrivacyPolicyButtonClicked();
    void OthersButtonClick();
    void MoreQuizzezButtonClicked();
    void FasebookShareButton();
    void QuitButtonClick();
    void ContinueAsGuestClick();
    void MusicVolumeSliderChanged();
    void SoundsVolumeSliderChanged();

    // Main button set.
    engine::Object* quickStartButton = nullptr;
    engine::Object* gameModesButton = nullptr;
    engine::Object* multiPlayerButton = nullptr;
    engine::Object* rateUs = nullptr;
    engine::Object* settings = nullptr;
    engine::Object* quitButton = nullptr;
    engine::Object* aboutUs = nullptr;
    engine::Object* leaderBoard = nullptr;
    engine::Object* welcomeTextGameObject = nullptr;
    engine::Text* welcomeText = nullptr;
    // Mode button set.
    engine::Object* SoloButton = nullptr;
    engine::Object* VS1Button = nullptr;
    engine::Object* VS4Button = nullptr;
    engine::Object* BackToMainMenuButton = nullptr;

    engine::Object* GameStartNamePanel = nullptr;
    engine::InputField* nameField = nullptr;
    engine::Object* settingsPanel = nullptr;
    engine::Slider* musicVolumeSlider = nullptr;
    engine::Slider* soundVolumeSlider = nullptr;
    engine::Object* aboutUsPanel = nullptr;
    engine::Object* LoadingPanel = nullptr;
    engine::Object* Canvas_MainMenu = nullptr;
    engine::Object* Canvas_Leaderboard = nullptr;
    engine::Object* leaderBoardSceneObject = nullptr;

    // Themed: the title, the picture-and-label pairs (each label named after its picture with "Text"), and
    // the pictures alone.
    engine::Image* titleButton = nullptr;
    engine::Text* titleButtonText = nullptr;
    struct ThemedPair {
        engine::Image* picture = nullptr;
        engine::Text* label = nullptr;
    };
    std::vector<ThemedPair> themedButtons;
    engine::Image* settingsButton = nullptr;
    engine::Image* aboutUsButton = nullptr;
    engine::Image* rateUsButton = nullptr;
    engine::Image* leaderboardButton = nullptr;
    engine::Image* loadingButton = nullptr;

    engine::AudioSource* audio = nullptr;
    std::shared_ptr<engine::AudioClip> BriefCaseSound;

    // Settings: the publisher's page in the app store and the privacy-policy page.
    std::string publisherStoreUrl;
    std::string privacyPolicyUrl;

private:
    void Greet();
    void Click();
    void Event(const std::string& label, const std::string& number);
    void ShowAdvert();
    bool ModesHidden();
    void Theme();
    void EndOnlinePlay();
    void ApplyVolumes();
    void ShowMainSet(bool shown);
    void RestoreMainSet();
    void SetMode(const std::string& mode);
};

}  // namespace tallyra
