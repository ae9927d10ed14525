/*
 * Works out an image's drawing colour, tinted only when the control on its own object targets it.
 */
#include "engine/ui/Image.h"

#include "engine/Object.h"
#include "engine/ui/Selectable.h"

namespace engine {

Color Image::DrawColor() const {
    const auto* control = GetObject().GetComponent<Selectable>();
    if (control != nullptr && control->targetGraphic == this) {
        return color * control->StateTint();
    }
    return color;
}

}  // namespace engine
