#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace tallyra {

// A spawner for a scene that is played inside a room: at start it makes the networked object named by
// PlayerPrefabName near the first spawn point, and it shows the room client's state.
class NetworkManager : public engine::Component {
public:
    void Start() override;
    void OnGUI() override;

    std::string PlayerPrefabName;
    engine::Vec3 SpawnPoint1;
    engine::Vec3 SpawnPoint2;
    engine::Vec3 SpawnPoint3;
    engine::Vec3 SpawnPoint4;
    float SpawnPoint1Rotation = 0;  // degrees about z
    bool SpawnPoint1_Occupied = false;
    bool SpawnPoint2_Occupied = false;
    bool SpawnPoint3_Occupied = false;
    bool SpawnPoint4_Occupied = false;
};

}  // namespace tallyra
