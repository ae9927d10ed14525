/*
 * Makes one networked object beside the first spawn point when the scene starts, and draws the
 * room client's state name in each GUI pass.
 */
#include "online/NetworkManager.h"

#include "engine/App.h"
#include "engine/Gui.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "sdk/room/RoomClient.h"

namespace tallyra {

void NetworkManager::Start() {
    SpawnPoint1_Occupied = SpawnPoint2_Occupied = SpawnPoint3_Occupied = SpawnPoint4_Occupied = false;
    engine::App& app = GetApp();
    auto* client = app.FindService<sdk::room::RoomClient>();
    if (client == nullptr) {
        return;
    }
    // Moved off the point along both horizontal axes, so two arrivals do not stand on each other.
    const float dx = static_cast<float>(app.GetRandom().Range(5, 30));
    // Drawn separately from dx, and the height is kept: with draws of 7 and 12, a point at (0, 0,
    // 0) gives (7, 0, 12).
    const float dz = static_cast<float>(app.GetRandom().Range(5, 30));
    client->Instantiate(PlayerPrefabName, {SpawnPoint1.x + dx, SpawnPoint1.y, SpawnPoint1.z + dz},
                        sdk::room::RotationZ(SpawnPoint1Rotation), 0);
    // Only the first point is ever used here, so the other three flags stay false.
    SpawnPoint1_Occupied = true;
    app.GetLog().Info("Car Instantiate at Spawn Point 1");
}

void NetworkManager::OnGUI() {
    auto* client = GetApp().FindService<sdk::room::RoomClient>();
    GetApp().GetGui().Label(client != nullptr ? client->StateName() : "Disconnected");
}

}  // namespace tallyra
