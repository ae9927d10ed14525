#pragma once

#include <string>

#include "engine/App.h"
#include "engine/ComponentRef.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"

namespace tallyra {

// The single instance of a component type, per App. The concrete type T derives from MonoSingleton<T> and
// names itself with `static constexpr const char* kClassName`.
//
// Instance(app): the live instance in the slot; else the first one found among the loaded scenes; else a new
// object named after the class, in the current scene, carrying a new T. When a T wakes while the slot holds
// another live one, the newcomer destroys its whole object: a scene that loads again never makes a second
// manager.
template <class T>
class MonoSingleton : public engine::Component {
public:
    static T& Instance(engine::App& app) {
        auto& slot = Slot(app);
        if (Live(slot)) {
            return *slot.instance;
        }
        if (T* found = app.GetSceneManager().template FindObjectOfType<T>(); found != nullptr) {
            slot.instance = found;
            return *found;
        }
        engine::Object& object = app.GetSceneManager().CurrentScene().CreateObject(T::kClassName);
        T& made = object.AddComponent<T>();
        slot.instance = &made;
        return made;
    }

    void Awake() override {
        auto& slot = Slot(GetApp());
        T* self = static_cast<T*>(this);
        if (Live(slot) && slot.instance.Get() != self) {
            duplicate_ = true;
            GetObject().Destroy();
            return;
        }
        slot.instance = self;
    }

protected:
    // True on a second copy that is destroying itself; its own Awake should stop there.
    bool IsDuplicate() const { return duplicate_; }

private:
    // The class-level slot `_instance`, one per concrete type per App.
    struct InstanceSlot {
        engine::ComponentRef<T> instance;
    };

    static InstanceSlot& Slot(engine::App& app) { return app.Statics<InstanceSlot>(); }

    // An instance whose object is being destroyed counts as none.
    static bool Live(const InstanceSlot& slot) {
        return slot.instance && !slot.instance->GetObject().DestroyRequested();
    }

    bool duplicate_ = false;
};

}  // namespace tallyra
