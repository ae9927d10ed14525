#pragma once

#include <memory>
#include <vector>

#include "engine/Sequence.h"

namespace engine {
class App;
class Component;
}  // namespace engine

namespace engine::internal {

// The App's running sequences, resumed in the order they were started.
class SequenceRunner {
public:
    explicit SequenceRunner(App& app);
    ~SequenceRunner();

    // Runs the first step; keeps the sequence if it waits.
    void Start(Sequence sequence, Component& owner);
    // The "resumed sequences" step: seconds and condition waits that are over.
    void ResumeTimed();
    // The end-of-frame step.
    void ResumeEndOfFrame();
    // Ends every sequence of the component (its locals are destroyed now).
    void StopOwnedBy(const Component& owner);
    void StopAll();
    size_t Count() const;

private:
    struct Entry {
        Sequence::Handle root;
        std::shared_ptr<SequenceState> state;
        const Component* owner;
    };
    void Resume(size_t index);
    void Finish(Entry& entry);
    void Compact();

    App& app_;
    std::vector<Entry> entries_;
    int resuming_ = 0;
};

}  // namespace engine::internal
