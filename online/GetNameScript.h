#pragma once

#include <string>

#include "engine/Component.h"

namespace engine {
class InputField;
class Object;
}  // namespace engine

namespace tallyra {

// The display names of online play, and a name entry that sets the local one.
class GetNameScript : public engine::Component {
public:
    // Class-level state.
    struct Shared {
        // The local player's display name in the quiz and in online play.
        std::string Username;
        // The online opponent's name.
        std::string Player2Name;
    };

    // The entry's text becomes the local player's name; the entry panel goes.
    void ClickConnect();

    engine::InputField* name = nullptr;
    engine::Object* NamePanel = nullptr;
};

}  // namespace tallyra
