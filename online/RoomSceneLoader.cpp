/*
 * Hands the room client's scene loads and pending-load checks to the engine's scene manager.
 */
#include "online/RoomSceneLoader.h"

#include "engine/SceneManager.h"

namespace tallyra {

void RoomSceneLoader::LoadScene(const std::string& name) {
    scenes_.LoadScene(name);
}

bool RoomSceneLoader::IsSceneLoading() const {
    return scenes_.LoadPending();
}

}  // namespace tallyra
