/*
 * Plays short punches on an object's local scale or position, which swing around a start value and
 * end on it. Punch records the start, and Update writes start plus offset afresh each time instead
 * of adding to the current value. Anything else written to that property during a punch is
 * therefore overwritten.
 */
#include "engine/internal/TweenRunner.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Object.h"

namespace engine::internal {

namespace {

Vec3 Read(const Object& object, TweenProperty property) {
    return property == TweenProperty::Scale ? object.transform.localScale : object.transform.localPosition;
}

// The pulse's share of `punch` at `fraction` of its time: `vibrato` half-swings under a linearly shrinking
// envelope, zero at both ends.
float Pulse(float fraction, int vibrato, float elasticity) {
    // With a vibrato of 4, fraction 0.125 is the first peak: a swing of 1, damped to 0.875.
    float swing = std::sin(fraction * std::numbers::pi_v<float> * static_cast<float>(std::max(vibrato, 1)));
    // Elasticity scales only the swings against the punch; at 0 there are none.
    if (swing < 0) {
        swing *= std::clamp(elasticity, 0.0f, 1.0f);
    }
    return swing * (1 - fraction);
}

}  // namespace

void TweenRunner::Punch(Object& object, TweenProperty property, Vec3 punch, float seconds, int vibrato,
                        float elasticity) {
    Vec3 start = Read(object, property);
    for (auto it = tweens_.begin(); it != tweens_.end(); ++it) {
        if (it->object.Get() == &object && it->property == property) {
            // A running punch has moved the object off its rest value, so its start is taken over;
            // otherwise repeated punches would drift. This also leaves at most one tween per
            // object and property.
            start = it->start;
            tweens_.erase(it);
            break;
        }
    }
    // Update divides by `seconds`, so a punch without duration is never stored.
    if (seconds <= 0) {
        Apply(object, property, start);
        return;
    }
    tweens_.push_back({ObjectRef(object), property, start, punch, seconds, vibrato, elasticity});
}

bool TweenRunner::IsPunching(const Object& object) const {
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [&](const Tween& t) { return t.object.Get() == &object; });
}

void TweenRunner::Update(double deltaTime) {
    for (Tween& tween : tweens_) {
        Object* object = tween.object.Get();
        if (object == nullptr) {
            continue;
        }
        tween.elapsed += deltaTime;
        // The exact start value is written, leaving no rounding behind; the tween is erased after
        // the loop.
        if (tween.elapsed >= tween.seconds) {
            Apply(*object, tween.property, tween.start);
            continue;
        }
        float fraction = static_cast<float>(tween.elapsed / tween.seconds);
        Apply(*object, tween.property,
              tween.start + tween.punch * Pulse(fraction, tween.vibrato, tween.elasticity));
    }
    std::erase_if(tweens_, [](const Tween& t) { return !t.object || t.elapsed >= t.seconds; });
}

void TweenRunner::Apply(Object& object, TweenProperty property, Vec3 value) {
    (property == TweenProperty::Scale ? object.transform.localScale : object.transform.localPosition) = value;
}

}  // namespace engine::internal
