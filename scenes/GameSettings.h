#pragma once

#include <string>

#include "sdk/room/Transport.h"

namespace tallyra {

// The game's endpoint values and identifiers. Defaults live here; the command line can override them.
struct GameSettings {
    std::string playFabTitleId = "TALLYRA";
    std::string advertApplicationId = "tallyra-house-ads";
    std::string interstitialUnitId = "tallyra-interstitial";
    // The room service of online play: tallyra-server's room port on this machine by default.
    std::string roomServerHost = "127.0.0.1";
    int roomServerPort = 8751;
    // How the room client reaches the service; empty: TCP to the address above. Tests put the in-memory
    // server here.
    sdk::room::TransportFactory roomTransports;
};

}  // namespace tallyra
