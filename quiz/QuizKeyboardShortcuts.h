#pragma once

#include "engine/Component.h"

namespace engine {
class Button;
}

namespace tallyra {

// Desktop comfort: keys 1 to 4 answer with options A to D, exactly as clicking the buttons would: only a
// shown, interactable button that nothing covers takes the key, and no key counts while a text field has
// the keyboard.
class QuizKeyboardShortcuts : public engine::Component {
public:
    void Update() override;

    engine::Button* ButtonA = nullptr;
    engine::Button* ButtonB = nullptr;
    engine::Button* ButtonC = nullptr;
    engine::Button* ButtonD = nullptr;
};

}  // namespace tallyra
