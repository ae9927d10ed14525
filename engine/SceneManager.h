#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AsyncOperation.h"
#include "engine/Object.h"
#include "engine/Scene.h"

namespace engine {

class App;

using SceneBuilder = std::function<void(Scene&)>;

// Scenes registered by name and build position, one current scene at a time plus the kept objects.
//
// Every load takes effect at the end of a frame, after destroys: the old scene's objects are destroyed, the
// builder of the new one runs, then the loaded hooks. Its components start in the next frame. A later
// request in the same frame, or while a background load runs, replaces the earlier one.
class SceneManager {
public:
    explicit SceneManager(App& app);
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Names and build positions are unique; registering one again replaces it.
    void Register(std::string name, int buildIndex, SceneBuilder builder);
    bool IsRegistered(std::string_view name) const;
    // The registered scenes' names, in build order.
    std::vector<std::string> RegisteredNames() const;

    // Plain load at the end of this frame. An unknown scene is logged and false is returned.
    bool LoadScene(std::string_view name);
    bool LoadScene(int buildIndex);
    // Background load: the current scene runs on for a few frames while the handle's progress rises, then
    // the scene replaces it. Null for an unknown scene (logged).
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    // Whether a load is waiting to happen.
    bool LoadPending() const;

    // Moves the object's whole hierarchy (from its root) to the kept objects, which survive every load.
    void DontDestroyOnLoad(Object& object);

    // The scene an App starts with is empty, named "" with build position -1.
    Scene& CurrentScene() { return *current_; }
    const std::string& CurrentSceneName() const { return current_->Name(); }
    // The kept objects live in a scene of their own, named "DontDestroyOnLoad".
    Scene& KeptScene() { return *kept_; }

    // Called after each load with the new scene; returns an id for RemoveLoadedHook.
    int AddLoadedHook(std::function<void(Scene&)> hook);
    void RemoveLoadedHook(int id);

    // Finding among the loaded scenes (the current one, then the kept objects), skipping objects whose
    // destroy is pending. Find and FindWithTag see active objects only; FindAny also inactive ones.
    Object* Find(std::string_view name) const;
    Object* FindAny(std::string_view name) const;
    Object* FindWithTag(std::string_view tag) const;
    std::vector<Object*> FindGameObjectsWithTag(std::string_view tag) const;
    // Components of type T on active objects.
    template <class T>
    T* FindObjectOfType() const;
    template <class T>
    std::vector<T*> FindObjectsOfType() const;

    // Both loaded scenes, current first.
    std::vector<Scene*> LoadedScenes() const { return {current_.get(), kept_.get()}; }

    // The App's end-of-frame step: runs a requested load, or advances a background one.
    void ProcessLoads();
    // Unloads everything (App shutdown).
    void UnloadAll();

private:
    struct Entry {
        std::string name;
        int buildIndex;
        SceneBuilder builder;
    };
    struct LoadRequest {
        std::string sceneName;
        std::shared_ptr<AsyncOperation> operation;
        int framesLeft = 0;
    };

    const Entry* EntryNamed(std::string_view name) const;
    void Enqueue(const Entry& entry, std::shared_ptr<AsyncOperation> operation);
    void Replace(const Entry& entry);

    App& app_;
    std::vector<Entry> entries_;
    std::unique_ptr<Scene> current_;
    std::unique_ptr<Scene> kept_;
    std::optional<LoadRequest> request_;
    std::map<int, std::function<void(Scene&)>> hooks_;
    int nextHookId_ = 1;
};

template <class T>
T* SceneManager::FindObjectOfType() const {
    for (Scene* scene : LoadedScenes()) {
        for (const auto& object : scene->Objects()) {
            if (!object->DestroyRequested() && object->ActiveInHierarchy()) {
                if (T* found = object->template GetComponent<T>()) {
                    return found;
                }
            }
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> SceneManager::FindObjectsOfType() const {
    std::vector<T*> result;
    for (Scene* scene : LoadedScenes()) {
        for (const auto& object : scene->Objects()) {
            if (!object->DestroyRequested() && object->ActiveInHierarchy()) {
                for (const auto& component : object->Components()) {
                    if (auto* found = dynamic_cast<T*>(component.get())) {
                        result.push_back(found);
                    }
                }
            }
        }
    }
    return result;
}

}  // namespace engine
