/*
 * Sets the wired scroll bar once at start; a null one is skipped.
 */
#include "menus/ScrollbarValueAdjusterScript.h"

#include "engine/ui/Scrollbar.h"

namespace tallyra {

void ScrollbarValueAdjusterScript::Start() {
    if (sbar != nullptr) {
        sbar->SetValue(1);
    }
}

}  // namespace tallyra
