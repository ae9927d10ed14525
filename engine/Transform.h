#pragma once

#include "engine/Math.h"

namespace engine {

// Where an object sits relative to its parent. On a UI element the position is an extra offset in
// reference units on top of its RectTransform's layout, and the scale applies around its pivot; punch
// tweens work through these two fields.
struct Transform {
    Vec3 localPosition;
    Vec3 localScale = Vec3::One();
    // Degrees, counter-clockwise.
    float rotationZ = 0;
};

}  // namespace engine
