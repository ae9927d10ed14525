#pragma once

#include "scenes/GameSettings.h"

namespace engine {
class App;
}

namespace tallyra {

// Attaches the platform services to the App, all on the tallyra-server of the settings: the social network
// (logging in through the in-game dialog), the game backend, the hosted database (writing with the social
// login's token), analytics and question reports. A service
// already attached is kept, so a test can put its own in first (an analytics recorder, say).
void SetUpServices(engine::App& app, const GameSettings& settings);

}  // namespace tallyra
