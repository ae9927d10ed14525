#pragma once

#include <memory>
#include <string>

#include "menus/MonoSingleton.h"

namespace engine {
class Sprite;
class Text;
}  // namespace engine

namespace tallyra {

// The account manager: the one object, "TallyraManager", that lives for the whole run. Screens read the
// player's service state and the look settings from it and log analytics events through it.
class FacebookAndPlayFabManager : public MonoSingleton<FacebookAndPlayFabManager> {
public:
    static constexpr const char* kClassName = "FacebookAndPlayFabManager";

    void Awake() override;

    // Logs one select-content event: `message` is the event's label, `id` its number as decimal text.
    void FirebaseSelectEvent(const std::string& message, const std::string& id);

    // Service values, written only by the manager's own operations; false or empty until then.
    std::string PlayFabTitleId;
    std::string PlayFabUserId;
    bool IsLoggedOnPlayFab = false;
    bool IsLoggedOnFacebook = false;
    std::string FacebookUserId;
    std::string FacebookUserName;
    std::string FacebookUserEmailId;
    std::shared_ptr<engine::Sprite> FacebookUserPictureSprite;

    // Look settings, given in the scene and never written by the code. Themed screens copy a picture onto
    // each button and a template label's colour onto each button text when they start.
    std::shared_ptr<engine::Sprite> genericTitleButtonImage;
    engine::Text* genericTitleButtonText = nullptr;
    std::shared_ptr<engine::Sprite> genericButtonImage;
    engine::Text* genericButtonText = nullptr;
    std::shared_ptr<engine::Sprite> genericRateUsButtonImage;
    std::shared_ptr<engine::Sprite> genericAboutUsButtonImage;
    std::shared_ptr<engine::Sprite> genericLeaderboardButtonImage;
    std::shared_ptr<engine::Sprite> genericSettingsButtonImage;
    std::shared_ptr<engine::Sprite> genericTimerButtonImage;
    std::shared_ptr<engine::Sprite> genericLoadingImage;

    // A setting: allows the main menu to hide its game-mode button.
    bool hideGameModes = false;
    // Set by the main menu when it has hidden that button.
    bool modesHidden = false;
};

}  // namespace tallyra
