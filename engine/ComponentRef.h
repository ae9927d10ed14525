#pragma once

#include <memory>

#include "engine/Component.h"

namespace engine {

// A weak handle to a component: false once the component's object is destroyed. Use it for a component
// that another scene or a later frame may still reach, e.g. a kept manager's reference into a screen.
template <class T>
class ComponentRef {
public:
    ComponentRef() = default;
    ComponentRef(T& component)  // NOLINT(google-explicit-constructor)
        : component_(&component), alive_(static_cast<const Component&>(component).alive_) {}
    ComponentRef(T* component) {  // NOLINT(google-explicit-constructor)
        if (component != nullptr) {
            *this = ComponentRef(*component);
        }
    }

    T* Get() const { return alive_.expired() ? nullptr : component_; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    friend bool operator==(const ComponentRef& a, const ComponentRef& b) { return a.Get() == b.Get(); }

private:
    T* component_ = nullptr;
    std::weak_ptr<void> alive_;
};

}  // namespace engine
