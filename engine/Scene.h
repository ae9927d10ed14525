#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

class App;
class Object;

// A loaded scene: a name, its position in the build and the objects its builder made. It owns its objects;
// unloading it destroys them all (OnDestroy runs on each of their components).
class Scene {
public:
    Scene(App& app, std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name_; }
    // -1 for the empty scene an App starts with and for the scene of kept objects.
    int BuildIndex() const { return buildIndex_; }

    // A new active object at the end of the parent's children (or of the scene's roots). A parent in another
    // scene puts the object in that scene.
    Object& CreateObject(std::string name, Object* parent = nullptr);

    // Objects without a parent, in hierarchy order.
    const std::vector<Object*>& RootObjects() const { return roots_; }
    // Every object, in creation order; components run in this order.
    const std::vector<std::unique_ptr<Object>>& Objects() const { return objects_; }

    App& GetApp() const { return *app_; }

private:
    friend class Object;
    friend class SceneManager;
    friend class App;

    // Moves an object (its subtree is moved by the caller) from its scene into this one.
    void Adopt(Object& object);
    void AddRoot(Object& object);
    void RemoveRoot(Object& object);
    // Runs the destroy step: objects whose Destroy was asked are destroyed. True when any was.
    bool DestroyRequested();
    void DestroyAll();
    void DestroyObjects(std::vector<Object*> doomed);

    App* app_;
    std::string name_;
    int buildIndex_;
    std::vector<std::unique_ptr<Object>> objects_;
    std::vector<Object*> roots_;
    bool anyDestroyRequested_ = false;
};

}  // namespace engine
