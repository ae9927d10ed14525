#pragma once

#include <string>

#include "engine/Component.h"

namespace tallyra {

// The display names of online play.
class GetNameScript : public engine::Component {
public:
    // Class-level state.
    struct Shared {
        // The local player's display name in the quiz and in online play.
        std::string Username;
        // The online opponent's name.
        std::string Player2Name;
    };
};

}  // namespace tallyra
