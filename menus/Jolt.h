#pragma once

#include "engine/Object.h"
#include "engine/Tween.h"

namespace tallyra {

// The sideways jolt that draws the eye to a button (the menu's quick start, the results' rate button): a
// punch 20 units to the left that springs back over one second. Asked for every frame, a jolt plays whole
// and ends on the button's place before the next one starts; one asked for while another plays is not
// restarted, which would hold the button off its place for good.
inline void Jolt(engine::Object& button) {
    if (!engine::IsPunching(button)) {
        engine::PunchPosition(button, {-20, 0, 0}, 1);
    }
}

}  // namespace tallyra
