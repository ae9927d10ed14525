#pragma once

#include <memory>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Sprite;

// A picture filling its RectTransform, tinted by `color` (the sprite's pixels times the colour). Without a
// sprite it is a plain rectangle of the colour.
class Image : public Component {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::White();
    // Keep the sprite's shape, centred in the rectangle, instead of stretching it.
    bool preserveAspect = false;
    // A shown picture takes the presses that land on it: they go to the control it belongs to (on its object
    // or above it), or nowhere, and never to what is drawn beneath it. Off for pure decoration.
    bool raycastTarget = true;

    // The colour to draw with: `color` times the state tint of a button or other control on the same object
    // that targets this image (greyed while not interactable, darker while pressed).
    Color DrawColor() const;
};

}  // namespace engine
