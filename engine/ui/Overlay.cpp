/*
 * Registers the overlay with the app's UI event system when it wakes.
 */
#include "engine/ui/Overlay.h"

#include "engine/App.h"
#include "engine/ui/EventSystem.h"

namespace engine {

void Overlay::Awake() {
    GetApp().GetEventSystem().AddOverlay(*this);
}

}  // namespace engine
