#pragma once

#include <memory>

#include "engine/Component.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace tallyra {

// The mode screen: stores the chosen mode as "GameMode" and opens the category screen.
class GameModeController : public engine::Component {
public:
    void Start() override;
    void Update() override;

    void SoloButtonClicked();
    void Vs1ButtonClicked();
    void Vs4ButtonCLicked();
    void MainMenuButtonClicked();

    engine::AudioSource* audio = nullptr;
    std::shared_ptr<engine::AudioClip> BriefCaseSound;

private:
    void Choose(const char* mode);
    void Click();
};

}  // namespace tallyra
