#pragma once

#include <functional>

#include "engine/ui/Selectable.h"

namespace engine {

class Text;

// A button: a press and release over it while it is interactable runs `onClick`; so does Return while it
// has the keyboard focus (see EventSystem).
class Button : public Selectable {
public:
    std::function<void()> onClick;

    // The Text on this object or below it (its label), or null.
    Text* Label() const;
    // The picture whose colour is the button's colour (its target graphic).
    Image* Picture() const { return targetGraphic; }

    // Runs onClick as a click would, when the button is interactable; whether it ran.
    bool Press();

    void OnPointerUp(Vec2 point, bool over) override;
};

}  // namespace engine
