/*
 * Forwards each call to the tween runner of the object's own App, so no tween state is kept here;
 * scale and position share one Punch call and differ only in the property passed.
 */
#include "engine/Tween.h"

#include "engine/App.h"
#include "engine/Object.h"
#include "engine/internal/TweenRunner.h"

namespace engine {

void PunchScale(Object& object, Vec3 punch, float seconds, int vibrato, float elasticity) {
    object.GetApp().Tweens().Punch(object, internal::TweenProperty::Scale, punch, seconds, vibrato,
                                   elasticity);
}

void PunchPosition(Object& object, Vec3 punch, float seconds, int vibrato, float elasticity) {
    object.GetApp().Tweens().Punch(object, internal::TweenProperty::Position, punch, seconds, vibrato,
                                   elasticity);
}

bool IsPunching(Object& object) {
    return object.GetApp().Tweens().IsPunching(object);
}

}  // namespace engine
