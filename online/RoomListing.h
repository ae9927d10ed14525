#pragma once

#include <map>
#include <string>

namespace tallyra {

// One room of a lobby's room list, as the game reads it.
struct RoomListing {
    std::string name;
    int playerCount = 0;
    int maxPlayers = 0;
    bool open = true;
    // The whole-number properties the room lists in its lobby ("mode", "map").
    std::map<std::string, int> properties;
};

}  // namespace tallyra
