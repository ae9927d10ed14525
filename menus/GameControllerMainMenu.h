#pragma once

#include <string>

#include "engine/Component.h"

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
};

}  // namespace tallyra
