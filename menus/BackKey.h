#pragma once

#include "engine/App.h"
#include "engine/Input.h"

namespace tallyra {

// Escape is the device's back key. Every screen asks this once per frame and acts in the frame the key
// went down: back to the main menu, or out of the game on the menu itself.
inline bool BackKeyPressed(engine::App& app) {
    return app.GetInput().GetKeyDown(engine::Key::Escape);
}

}  // namespace tallyra
