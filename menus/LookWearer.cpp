/*
 * Copies the look onto the listed buttons once, at Start, so a look that changes later does not
 * reach them; null entries are skipped.
 */
#include "menus/LookWearer.h"

#include "engine/ui/Button.h"
#include "menus/Look.h"
#include "services/FacebookAndPlayFabManager.h"

namespace tallyra {

void LookWearer::Start() {
    const auto& manager = FacebookAndPlayFabManager::Instance(GetApp());
    for (engine::Button* button : Buttons) {
        if (button != nullptr) {
            WearPicture(button->Picture(), manager.genericButtonImage);
            WearColour(button->Label(), manager.genericButtonText);
        }
    }
}

}  // namespace tallyra
