#pragma once

#include "engine/Component.h"

namespace engine {
class App;
}

namespace tallyra {

// Numbered screenshots: "ScreenShots_Marlowe" + number + ".png" in the data folder's screenshots folder.
class TakeScreenshot : public engine::Component {
public:
    // Class-level state.
    struct Shared {
        // The number of the next screenshot file.
        int number = 1;
    };

    void Start() override;

    // Captures the screen and moves the number on, stored as "Screenshots". A capture that cannot be written
    // is logged and the game goes on.
    static void OnTakeScreenshot(engine::App& app);
};

}  // namespace tallyra
