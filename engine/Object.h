#pragma once

#include <cassert>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ObjectRef.h"
#include "engine/Transform.h"

namespace engine {

class App;
class Component;
class Scene;

// A thing in a scene: a name, a tag, an active flag, a place in a hierarchy, a transform and components.
// Objects are made by Scene::CreateObject and owned by their scene; game code holds them by pointer within
// a frame and by ObjectRef across frames.
class Object {
public:
    Object(Scene& scene, std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // "Untagged" until set.
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    void SetActive(bool active) { active_ = active; }
    bool ActiveSelf() const { return active_; }
    // Active itself and every ancestor active. Only such objects run Start, Update and OnGUI.
    bool ActiveInHierarchy() const;

    Object* Parent() const { return parent_; }
    // Null makes it a root of its scene. Parenting under an object of another scene moves the whole subtree
    // into that scene. Keeps the transform's local values as they are.
    void SetParent(Object* parent);
    const std::vector<Object*>& Children() const { return children_; }
    // The direct child of that name; a "A/B" path walks down children. Inactive children count.
    Object* FindChild(std::string_view path) const;
    // The top of this object's hierarchy (itself when it has no parent).
    Object& Root();

    Transform transform;

    // Constructs T(args...), attaches it, then runs its Awake.
    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    // The first component of type T (or derived from it) on this object, or nullptr.
    template <class T>
    T* GetComponent() const;
    // This object first, then its descendants depth first, inactive ones included.
    template <class T>
    T* GetComponentInChildren() const;
    template <class T>
    std::vector<T*> GetComponentsInChildren() const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    Scene& GetScene() const { return *scene_; }
    App& GetApp() const;

    // Destroys the object and its descendants at the end of the frame: their components' OnDestroy runs
    // and every ObjectRef to them turns false. Until then the object stays usable, but finds skip it.
    void Destroy();
    bool DestroyRequested() const { return destroyRequested_; }

private:
    friend class ObjectRef;
    template <class T>
    friend class ComponentRef;
    friend class Scene;
    friend class SceneManager;

    Component& Attach(std::unique_ptr<Component> component);
    void CollectSubtree(std::vector<Object*>& out);

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_ = true;
    bool destroyRequested_ = false;
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::shared_ptr<void> alive_;
};

}  // namespace engine

#include "engine/Component.h"

namespace engine {

template <class T, class... Args>
T& Object::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent takes a Component type");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& result = *component;
    Attach(std::move(component));
    return result;
}

template <class T>
T* Object::GetComponent() const {
    for (const auto& component : components_) {
        if (auto* found = dynamic_cast<T*>(component.get())) {
            return found;
        }
    }
    return nullptr;
}

template <class T>
T* Object::GetComponentInChildren() const {
    if (T* found = GetComponent<T>()) {
        return found;
    }
    for (Object* child : children_) {
        if (T* found = child->GetComponentInChildren<T>()) {
            return found;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> Object::GetComponentsInChildren() const {
    std::vector<T*> result;
    for (const auto& component : components_) {
        if (auto* found = dynamic_cast<T*>(component.get())) {
            result.push_back(found);
        }
    }
    for (Object* child : children_) {
        auto below = child->GetComponentsInChildren<T>();
        result.insert(result.end(), below.begin(), below.end());
    }
    return result;
}

}  // namespace engine
