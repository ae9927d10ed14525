#pragma once

#include "engine/Component.h"

namespace tallyra {

// A screen's way back to the main menu, for a button.
class GameControllerLevel1 : public engine::Component {
public:
    // Plain load of "MainMenu", without a click sound.
    void MainMenuButtonClick();
};

}  // namespace tallyra
