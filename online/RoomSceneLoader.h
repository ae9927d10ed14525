#pragma once

#include <string>

#include "sdk/room/SceneLoader.h"

namespace engine {
class SceneManager;
}

namespace tallyra {

// Room-synchronized loads go through the engine's scene manager; calls for the new scene's objects wait
// while a load is pending.
class RoomSceneLoader final : public sdk::room::SceneLoader {
public:
    explicit RoomSceneLoader(engine::SceneManager& scenes) : scenes_(scenes) {}
    void LoadScene(const std::string& name) override;
    bool IsSceneLoading() const override;

private:
    engine::SceneManager& scenes_;
};

}  // namespace tallyra
