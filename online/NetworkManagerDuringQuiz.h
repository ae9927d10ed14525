#pragma once

#include "engine/Component.h"

namespace tallyra {

// The quiz scene's network presence: makes the local quiz canvas, or this device's presence object in a
// live duel.
class NetworkManagerDuringQuiz : public engine::Component {
public:
    // Class-level state.
    struct Shared {
        // A live online duel is being set up or played.
        bool MultiPlayerActivate = false;
    };
};

}  // namespace tallyra
