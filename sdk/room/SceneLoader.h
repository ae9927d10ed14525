#pragma once

#include <string>

namespace sdk::room {

// The game's scene loading, as the room client needs it for synchronized loads. The game supplies it
// (over the engine's SceneManager).
class SceneLoader {
public:
    virtual ~SceneLoader() = default;
    // Load the scene with this name, replacing the current one.
    virtual void LoadScene(const std::string& name) = 0;
    // True from a LoadScene call until the new scene's objects exist. While it is true, incoming calls and
    // objects wait, so that calls for the new scene's objects are not lost.
    virtual bool IsSceneLoading() const = 0;
};

}  // namespace sdk::room
