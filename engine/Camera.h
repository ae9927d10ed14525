#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

// An orthographic camera. The UI is drawn in screen space and does not depend on it; it carries the view
// size that screen-fitting code reads and sets.
class Camera : public Component {
public:
    // Half the view's height, in world units.
    float orthographicSize = 5;

    // Width and height of the view for a screen of that size in pixels.
    Vec2 ViewSize(Vec2 screenPixels) const {
        float height = orthographicSize * 2;
        float aspect = screenPixels.y > 0 ? screenPixels.x / screenPixels.y : 1;
        return {height * aspect, height};
    }
};

}  // namespace engine
