#pragma once

#include <memory>

#include "engine/Sequence.h"

namespace engine {

class App;
class Object;
struct Transform;

// A piece of behaviour on an Object. Every component has the same lifecycle:
//   Awake      inside Object::AddComponent, once the component is attached; while a scene builder (or any
//              BuildScope) runs, at its end instead, so the builder's wiring is in place;
//   Start      once, before its first Update (the frame after it was added, or the first frame its object is
//              active and it is enabled);
//   Update     every frame while enabled and its object is active in the hierarchy;
//   OnGUI      in the immediate-mode pass of every such frame;
//   OnDestroy  when its object is destroyed or its scene unloads (sequences have ended by then).
// Public data members are the fields a scene builder wires.
class Component {
public:
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnGUI() {}
    virtual void OnDestroy() {}

    Object& GetObject() const { return *object_; }
    App& GetApp() const;
    Transform& GetTransform() const;

    // Enabled and on an object that is active in the hierarchy.
    bool IsActiveAndEnabled() const;
    bool Started() const { return started_; }

    // Runs the sequence's first step now; the rest follow between frames. It ends with this component.
    void StartSequence(Sequence sequence);

    bool enabled = true;

protected:
    Component() = default;

private:
    friend class Object;
    friend class Scene;
    friend class SceneManager;
    friend class App;
    template <class T>
    friend class ComponentRef;

    Object* object_ = nullptr;
    bool started_ = false;
    std::shared_ptr<void> alive_ = std::make_shared<char>();
};

}  // namespace engine
