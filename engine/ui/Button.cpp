#include "engine/ui/Button.h"

#include "engine/Object.h"
#include "engine/ui/Text.h"

namespace engine {

Text* Button::Label() const {
    return GetObject().GetComponentInChildren<Text>();
}

bool Button::Press() {
    if (!IsInteractable() || !onClick) {
        return false;
    }
    // Held aside while it runs, so a handler may replace onClick; kept (with its state) otherwise.
    auto handler = std::move(onClick);
    onClick = nullptr;
    handler();
    if (!onClick) {
        onClick = std::move(handler);
    }
    return true;
}

void Button::OnPointerUp(Vec2 point, bool over) {
    bool wasPressed = pressed_;
    Selectable::OnPointerUp(point, over);
    if (wasPressed && over) {
        Press();
    }
}

}  // namespace engine
