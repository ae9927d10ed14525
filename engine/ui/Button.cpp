#include "engine/ui/Button.h"

#include "engine/Object.h"
#include "engine/ui/Text.h"

namespace engine {

Text* Button::Label() const { return GetObject().GetComponentInChildren<Text>(); }

void Button::OnPointerUp(Vec2 point, bool over) {
    bool wasPressed = pressed_;
    Selectable::OnPointerUp(point, over);
    if (wasPressed && over && IsInteractable() && onClick) {
        auto handler = onClick;  // The handler may replace onClick.
        handler();
    }
}

}  // namespace engine
