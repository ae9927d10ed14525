#pragma once

#include <memory>
#include <string>

#include "engine/Component.h"

namespace engine {
class AudioClip;
class AudioSource;
class Object;
class Text;
}  // namespace engine

namespace tallyra {

// The main menu's "Daily quiz" button and the panel a second try on the same UTC day opens instead of a
// quiz. The button says the player's run of days ("Daily quiz - streak 3") and shows while `Follow` (a
// button of the menu's main set) shows. The quiz itself is a solo quiz of the category "Daily".
class DailyQuizButton : public engine::Component {
public:
    void Start() override;
    void Update() override;
    void Press();
    void Close();

    engine::Object* Button = nullptr;
    engine::Text* Label = nullptr;
    engine::Object* Panel = nullptr;
    engine::Text* ResultText = nullptr;
    engine::Object* Follow = nullptr;
    // Hidden while the daily quiz loads.
    engine::Object* LoadingPanel = nullptr;

    engine::AudioSource* audio = nullptr;
    std::shared_ptr<engine::AudioClip> BriefCaseSound;

private:
    void Click();
    // The day's result when it has been played, else the day's quiz.
    void Open();
    void Refresh();

    // What the label was last drawn from: the account's record and the day.
    std::string shownKey_;
    long long shownDay_ = 0;
};

}  // namespace tallyra
