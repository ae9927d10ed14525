#pragma once

#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Sequence.h"

namespace engine {
class AudioClip;
class AudioSource;
class Image;
class Object;
class Sprite;
class Text;
}  // namespace engine

namespace tallyra {

class FacebookAndPlayFabManager;

// The main menu's login and profile corner, on "MenuSceneObject": it logs in through the account manager,
// shows the player's name and picture once they arrive, swaps the login button for the name button after
// the backend login, and writes the user record once per installation. Every account value it shows is
// the manager's.
class MainMenu : public engine::Component {
public:
    void Start() override;

    // Bound to the login button; also run at the end of the menu's first frame.
    void LoginWithFacebook();
    // A login that ends by opening the leaderboard.
    void LeaderboardLoginWithFacebook();
    void Logout();
    // Posts `s`, a decimal whole number, as the score statistic; empty text posts nothing.
    void PostScoreOnPlayFab(const std::string& s);
    void SeeLeaderboard();

    engine::Text* _nameText = nullptr;
    engine::Image* _profileImage = nullptr;
    std::shared_ptr<engine::Sprite> _noProfileSprite;
    engine::Object* _postLoginActions = nullptr;
    engine::Object* _NameButton = nullptr;
    engine::Object* _LogInButton = nullptr;
    engine::AudioSource* audio = nullptr;
    std::shared_ptr<engine::AudioClip> BriefCaseSound;

private:
    engine::Sequence InitialLogin();
    engine::Sequence GetUserNameRoutine();
    engine::Sequence GetUserPictureRoutine();
    engine::Sequence WaitForPlayFabLogin();
    void WriteUserRecordOnce();
    void Click();

    FacebookAndPlayFabManager& Manager();
};

}  // namespace tallyra
