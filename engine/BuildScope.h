#pragma once

namespace engine {

class App;

// While a BuildScope is open, components added to objects wait with their Awake until the outermost scope
// closes; then every waiting Awake runs, in the order the components were added. A builder can so make a
// whole tree of objects and wire each component's fields before any of them wakes: scene loads build
// inside one, and game code that makes a ready-wired copy of something at run time opens its own.
class BuildScope {
public:
    explicit BuildScope(App& app);
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

private:
    App& app_;
};

}  // namespace engine
