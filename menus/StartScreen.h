#pragma once

#include "engine/Component.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace tallyra {

// The first screen until the main menu exists: it shows the engine's clock, counts presses of its button
// with a punch, and leaves the game on Escape.
class StartScreen : public engine::Component {
public:
    engine::Text* Timer = nullptr;
    engine::Text* clickCountText = nullptr;
    engine::Button* startButton = nullptr;

    void Start() override;
    void Update() override;
    void StartButtonClick();

private:
    int clicks_ = 0;
};

}  // namespace tallyra
