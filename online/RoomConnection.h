#pragma once

namespace engine {
class App;
}

namespace tallyra {

// Ends this device's connection to the room service, if it has one: every way back to the main menu ends
// online play.
void DisconnectFromRoomService(engine::App& app);

}  // namespace tallyra
