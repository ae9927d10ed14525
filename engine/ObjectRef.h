#pragma once

#include <memory>

namespace engine {

class Object;

// A weak handle to an Object: it turns false once the object is destroyed (at the end of the frame that
// asked for it, or when its scene unloads). Hold one wherever an object may outlive a scene or a wait.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(Object& object);  // NOLINT(google-explicit-constructor): a handle converts from its object

    // The object, or nullptr once it is gone.
    Object* Get() const { return alive_.expired() ? nullptr : object_; }
    Object* operator->() const { return Get(); }
    Object& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    // Two handles are equal when both point at the same live object, or both at none.
    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.Get() == b.Get(); }

private:
    Object* object_ = nullptr;
    std::weak_ptr<void> alive_;
};

}  // namespace engine
