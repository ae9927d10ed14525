/*
 * Gives the scene one object whose LobbyScript runs the whole room browser.
 */
#include "scenes/RoomBrowserBuilder.h"

#include "engine/Object.h"
#include "engine/Scene.h"
#include "online/LobbyScript.h"

namespace tallyra {

void BuildRoomBrowser(engine::Scene& scene) {
    scene.CreateObject("LobbyScript").AddComponent<LobbyScript>();
}

}  // namespace tallyra
