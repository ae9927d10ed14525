#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

// The root of a UI tree. Everything under it is laid out on a portrait reference layout of 1080 x 1920
// units, origin at the bottom-left corner, y up. The layout is scaled to fit the screen whole, keeping its
// shape, and centred (letter-boxed); screen pixels have their origin at the top-left corner, y down.
// Canvases draw by `sortOrder` (lowest first), then the current scene before the kept objects, then in
// hierarchy order; what draws last is on top and gets the pointer first.
class Canvas : public Component {
public:
    static constexpr Vec2 kReferenceSize{1080, 1920};

    int sortOrder = 0;

    // The layout rectangle in reference units.
    static Rect ReferenceRect() { return {0, 0, kReferenceSize.x, kReferenceSize.y}; }
    // Pixels per reference unit on a screen of that size.
    static float ScaleFactor(Vec2 screenPixels);
    static Vec2 ReferenceToScreen(Vec2 point, Vec2 screenPixels);
    static Vec2 ScreenToReference(Vec2 pixel, Vec2 screenPixels);
    // A reference-layout rectangle as a pixel rectangle (x, y: its top-left corner).
    static Rect ReferenceToScreen(Rect rect, Vec2 screenPixels);
};

}  // namespace engine
