#pragma once

#include <memory>
#include <string>

#include "engine/Component.h"

namespace engine {
class AudioClip;
class AudioSource;
class Object;
}  // namespace engine

namespace tallyra {

// The main menu.
class GameControllerMainMenu : public engine::Component {
public:
    // Class-level state.
    struct Shared {
        // The name given on the name panel, or "Guest" and a number from 100 to 899.
        std::string mainMenuPlayerName;
        // A player name has been given; the lobby then skips its name panel.
        bool setNameFlag = false;
    };

    // The leaderboard button. Logged in on the social network: the overlay opens on the first global page.
    // Not logged in: the login starts, and the account manager presses this again once it has completed.
    void LeaderBoardButtonClicked();

    engine::AudioSource* audio = nullptr;
    std::shared_ptr<engine::AudioClip> BriefCaseSound;
    engine::Object* Canvas_MainMenu = nullptr;
    engine::Object* Canvas_Leaderboard = nullptr;
    engine::Object* leaderBoardSceneObject = nullptr;
};

}  // namespace tallyra
