#pragma once

#include "engine/Component.h"

namespace tallyra {

// The matchmaking lobby.
class Lobby2ManagerScript : public engine::Component {
public:
    // Class-level state.
    struct Shared {
        // Players in the room when the lobby started the quiz; 0 when the quiz did not come from the lobby.
        int playerCountAtLevelExecution = 0;
    };
};

}  // namespace tallyra
