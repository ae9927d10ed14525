/*
 * Works out whether a control is usable, its matching tint, and its default graphic.
 */
#include "engine/ui/Selectable.h"

#include "engine/Object.h"
#include "engine/ui/Image.h"

namespace engine {

bool Selectable::IsInteractable() const {
    return interactable && IsActiveAndEnabled();
}

Color Selectable::StateTint() const {
    if (!IsInteractable()) {
        return disabledColor;
    }
    return pressed_ ? pressedColor : normalColor;
}

void Selectable::Awake() {
    if (targetGraphic == nullptr) {
        targetGraphic = GetObject().GetComponent<Image>();
    }
}

void Selectable::Start() {
    // Looks again for an Image added since Awake; the qualified call keeps a subclass's Awake
    // override from running here.
    Selectable::Awake();
}

}  // namespace engine
