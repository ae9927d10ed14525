#pragma once

#include "engine/Component.h"

namespace engine {

// Clips everything below its object to the object's rectangle, for drawing and for the pointer alike (the
// viewport of a scroll rect).
class RectMask : public Component {};

}  // namespace engine
