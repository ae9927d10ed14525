#pragma once

#include <initializer_list>
#include <memory>
#include <string_view>

namespace engine {

class Object;

// A programming error: prints where and why to stderr and aborts. Never for a failure of the world (a
// file, the network, a peer's message), which is handled where it is met.
[[noreturn]] void CheckFailed(const char* condition, std::string_view message, const char* file, int line);

// One field a scene builder must have set before a component starts.
struct Wire {
    template <class T>
    Wire(const char* fieldName, const T* value) : name(fieldName), set(value != nullptr) {}
    template <class T>
    Wire(const char* fieldName, const std::shared_ptr<T>& value) : name(fieldName), set(value != nullptr) {}

    const char* name;
    bool set;
};

// Called from a component's Start with the fields it cannot work without: a field left unset fails with
// the component's and the object's names and every unset field listed. Fields that some scenes or modes
// leave empty on purpose are not listed.
void CheckWired(const Object& object, std::string_view component, std::initializer_list<Wire> wires);

}  // namespace engine

// Checked in every build type: the checks guard against programming errors at no measurable cost (none
// sits on a per-pixel path), and a release that went on past one would fail later and further from its
// cause. `message` is only built when the check fails.
#define TALLYRA_CHECK(condition, message) \
    ((condition) ? static_cast<void>(0) : ::engine::CheckFailed(#condition, (message), __FILE__, __LINE__))
