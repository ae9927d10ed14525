#pragma once

#include <vector>

#include "engine/Math.h"
#include "engine/ObjectRef.h"

namespace engine::internal {

enum class TweenProperty { Scale, Position };

// The App's running punch tweens.
class TweenRunner {
public:
    void Punch(Object& object, TweenProperty property, Vec3 punch, float seconds, int vibrato,
               float elasticity);
    bool IsPunching(const Object& object) const;
    // Moves every tween on by `deltaTime` seconds; finished ones end on their start value.
    void Update(double deltaTime);

private:
    struct Tween {
        ObjectRef object;
        TweenProperty property;
        Vec3 start;
        Vec3 punch;
        float seconds;
        int vibrato;
        float elasticity;
        double elapsed = 0;
    };
    static void Apply(Object& object, TweenProperty property, Vec3 value);

    std::vector<Tween> tweens_;
};

}  // namespace engine::internal
