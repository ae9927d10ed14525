/*
 * Each Update copies the panel's own active flag to the picture and calls SetActive only where the
 * state differs; without a panel everything stays as it is.
 */
#include "quiz/PortraitFollower.h"

#include "engine/Object.h"

namespace tallyra {

void PortraitFollower::Update() {
    if (Panel == nullptr) {
        return;
    }
    const bool shown = Panel->ActiveSelf();
    if (Picture != nullptr && Picture->ActiveSelf() != shown) {
        Picture->SetActive(shown);
    }
    if (!shown) {
        for (engine::Object* part : HiddenWithThePanel) {
            if (part != nullptr && part->ActiveSelf()) {
                part->SetActive(false);
            }
        }
    }
}

}  // namespace tallyra
