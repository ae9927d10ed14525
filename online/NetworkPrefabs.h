#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/ObjectRef.h"
#include "sdk/room/NetworkObjectHost.h"

namespace engine {
class App;
class Object;
class Scene;
}  // namespace engine

namespace tallyra {

// The game's networked objects: each prefab name the room may create has a builder, and every object made
// from it carries a NetworkIdentity with the room's identifier. The objects are made in the current scene
// and go with it; a prefab name without a builder (a peer's mistake or mischief) makes nothing.
class NetworkPrefabs final : public sdk::room::NetworkObjectHost {
public:
    // Builds the prefab's object tree in the scene and returns its root; it gets its identity after.
    using Builder = std::function<engine::Object&(engine::Scene& scene)>;

    explicit NetworkPrefabs(engine::App& app) : app_(app) {}

    void Register(const std::string& prefab, Builder builder);

    void CreateNetworkObject(const sdk::room::NetworkObject& object) override;
    void RemoveNetworkObject(int viewId) override;

    // This device's copy of the networked object, or nullptr when it has gone (or was never made here).
    engine::Object* Find(int viewId) const;

private:
    engine::App& app_;
    std::map<std::string, Builder, std::less<>> builders_;
    std::map<int, engine::ObjectRef> objects_;
};

}  // namespace tallyra
