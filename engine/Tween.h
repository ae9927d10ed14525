#pragma once

#include "engine/Math.h"

namespace engine {

class Object;

// Punch tweens: an elastic pulse of an object's transform that moves out by up to `punch`, swings back and
// forth `vibrato` times with a shrinking amplitude (`elasticity` 0..1 scales the swings past the start) and
// ends exactly on the value it started from, after `seconds` of engine time. The App runs them after
// Update. A new punch of the same property of the same object replaces the running one and starts from
// that one's start value, so punches in a row never drift. A tween ends with its object.
void PunchScale(Object& object, Vec3 punch, float seconds, int vibrato = 10, float elasticity = 1);
void PunchPosition(Object& object, Vec3 punch, float seconds, int vibrato = 10, float elasticity = 1);
// Whether a punch of the object is running.
bool IsPunching(Object& object);

}  // namespace engine
