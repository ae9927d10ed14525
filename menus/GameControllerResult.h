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

// The results screen: the quiz's counts, the participants ranked in up to four slots, the duel's outcome,
// the personal high score, and the ways on. Everything is decided once, when the scene starts, from the
// quiz's class-level results; afterwards only the buttons, Escape and the opponent's picture act.
//
// The start and the buttons are in this file's .cpp; the slot layouts are in GameControllerResultSlots.cpp.
class GameControllerResult : public engine::Component {
public:
    void Start() override;
    void Update() override;

    void TryAgainClick();
    void OfflineMainMenuClick();
    void OnlineMainMenuClick();
    void TryAnotherQuizzesButtonClick();
    void RateUsButtonClicked();
    // Shares the game's link: at once with a social login, otherwise after the login that this starts.
    void FacebookShareButtonClicked();

    // Downloads the online opponent's picture into the slot "Position1" or "Position2"; any other slot name
    // changes nothing, and so does a download that fails.
    engine::Sequence fetchProfilePicPlayer2(std::string slot);

    // The ranked slots, 1 the top rank.
    engine::Object* Position1Container = nullptr;
    engine::Object* Position2Container = nullptr;
    engine::Object* Position3Container = nullptr;
    engine::Object* Position4Container = nullptr;
    engine::Text* Position1NameText = nullptr;
    engine::Text* Position2NameText = nullptr;
    engine::Text* Position3NameText = nullptr;
    engine::Text* Position4NameText = nullptr;
    engine::Text* Position1ScoreText = nullptr;
    engine::Text* Position2ScoreText = nullptr;
    engine::Text* Position3ScoreText = nullptr;
    engine::Text* Position4ScoreText = nullptr;
    engine::Image* Position1Image = nullptr;
    engine::Image* Position2Image = nullptr;
    engine::Image* Position3Image = nullptr;
    engine::Image* Position4Image = nullptr;

    engine::Text* CorrectText = nullptr;
    engine::Text* IncorrectText = nullptr;
    engine::Text* ScoreTextPlayer1 = nullptr;
    engine::Text* ScoreTextPlayer2 = nullptr;
    engine::Text* WinOrLostText = nullptr;

    engine::Object* TryAgainButton = nullptr;
    engine::Object* OfflineMainMenuButton = nullptr;
    engine::Object* OnlineMainMenuButton = nullptr;
    engine::Object* RateUsButton = nullptr;

    // Themed elements: a picture each, with its label "<name>Text".
    engine::Image* titleButton = nullptr;
    engine::Text* titleButtonText = nullptr;
    engine::Image* Player1Background = nullptr;
    engine::Image* Player2Background = nullptr;
    engine::Image* Player3Background = nullptr;
    engine::Image* Player4Background = nullptr;
    engine::Text* Player1BackgroundText = nullptr;
    engine::Text* Player2BackgroundText = nullptr;
    engine::Text* Player3BackgroundText = nullptr;
    engine::Text* Player4BackgroundText = nullptr;
    engine::Image* shareButton = nullptr;
    engine::Text* shareButtonText = nullptr;
    engine::Image* onlineMainMenuButton = nullptr;
    engine::Text* onlineMainMenuButtonText = nullptr;
    engine::Image* offlineMainMenuButton = nullptr;
    engine::Text* offlineMainMenuButtonText = nullptr;
    engine::Image* tryAgainButton = nullptr;
    engine::Text* tryAgainButtonText = nullptr;
    engine::Image* changeTopicButton = nullptr;
    engine::Text* changeTopicButtonText = nullptr;
    engine::Image* rateUsButton = nullptr;
    engine::Text* rateUsButtonText = nullptr;

    engine::AudioSource* audio = nullptr;
    std::shared_ptr<engine::AudioClip> BriefCaseSound;
    // The online opponent's portrait until (or unless) their own picture arrives.
    std::shared_ptr<engine::Sprite> genericOpponentPicture;

    // The account manager, found through "TallyraManager" when the screen starts.
    FacebookAndPlayFabManager* FPlay = nullptr;

private:
    struct Slot {
        engine::Object* container = nullptr;
        engine::Text* name = nullptr;
        engine::Text* score = nullptr;
        engine::Image* picture = nullptr;
    };

    Slot SlotAt(int position) const;
    void ShowLocalPlayer(const Slot& slot, int score);
    void ShowParticipant(const Slot& slot, const std::string& name, int score,
                         const std::shared_ptr<engine::Sprite>& picture);
    void BuildOnlineResults();
    void BuildOfflineResults();
    void RankFourPlayers();
    void RaiseHighScore();
    void Theme();
    void Click();
    void Event(const std::string& label, const std::string& number);
    void ShowAdvert();
};

}  // namespace tallyra
