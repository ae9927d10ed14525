/*
 * Turns the room client's object messages into scene objects: a builder registered under the
 * prefab name makes the object, which then gets a NetworkIdentity and is remembered by view
 * identifier for Find and removal. Builders must be registered before the first message that names
 * them, since an unknown prefab is logged and skipped.
 */
#include "online/NetworkPrefabs.h"

#include "engine/App.h"
#include "engine/BuildScope.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "online/NetworkIdentity.h"

namespace tallyra {

void NetworkPrefabs::Register(const std::string& prefab, Builder builder) {
    // Registering the same name again replaces the earlier builder.
    builders_[prefab] = std::move(builder);
}

void NetworkPrefabs::CreateNetworkObject(const sdk::room::NetworkObject& object) {
    auto builder = builders_.find(object.prefab);
    if (builder == builders_.end()) {
        app_.GetLog().Warning("Networked object " + object.prefab + " " + std::to_string(object.viewId) +
                              " not made: no such prefab");
        return;
    }
    // Forget the objects that went with their scene.
    std::erase_if(objects_, [](const auto& entry) { return !entry.second; });

    engine::BuildScope scope(app_);
    engine::Object& root = builder->second(app_.GetSceneManager().CurrentScene());
    root.transform.localPosition = {object.position.x, object.position.y, object.position.z};
    root.transform.rotationZ = sdk::room::RotationZDegrees(object.rotation);
    auto& identity = root.AddComponent<NetworkIdentity>();
    // Must be filled in before the identity's Awake, which registers with the client under this
    // number.
    identity.viewId = object.viewId;
    identity.owner = object.owner;
    identity.mine = object.mine;
    objects_[object.viewId] = root;
}

void NetworkPrefabs::RemoveNetworkObject(int viewId) {
    auto found = objects_.find(viewId);
    if (found == objects_.end()) {
        return;
    }
    // Get gives null when the object has already gone with its scene; the entry is still erased.
    if (engine::Object* object = found->second.Get()) {
        object->Destroy();
    }
    objects_.erase(found);
}

engine::Object* NetworkPrefabs::Find(int viewId) const {
    auto found = objects_.find(viewId);
    // Null both for an unknown identifier and for an object that no longer exists.
    return found == objects_.end() ? nullptr : found->second.Get();
}

}  // namespace tallyra
