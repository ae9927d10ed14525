/*
 * Keeps suspended coroutines in `entries_` and resumes them from two passes, one for time and
 * condition waits and one for the end of the frame. Each step goes through Resume, which clears
 * the old wait, runs the coroutine and destroys it once it has finished or failed. Finished
 * entries only lose their root; Compact erases them when no sequence is running, so indices stay
 * valid during a pass.
 */
#include "engine/internal/SequenceRunner.h"

#include <cstdio>
#include <cstdlib>

#include "engine/App.h"
#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Time.h"

namespace engine::internal {

namespace {
// Tolerance for comparing engine times: a wait of exactly n fixed steps must end on the nth step.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

SequenceRunner::SequenceRunner(App& app) : app_(app) {}

SequenceRunner::~SequenceRunner() {
    StopAll();
}

void SequenceRunner::Start(Sequence sequence, Component& owner) {
    Sequence::Handle handle = sequence.Release();
    if (!handle) {
        return;
    }
    auto state = std::make_shared<SequenceState>();
    // The time and the leaf must be in place before the first Resume below, which already runs
    // sequence code.
    state->time = &app_.GetTime();
    state->leaf = handle;
    handle.promise().state = state;
    entries_.push_back({handle, state, &owner});
    Resume(entries_.size() - 1);
}

void SequenceRunner::Resume(size_t index) {
    // The shared pointer is copied because the sequence may call Start, and a growing `entries_`
    // would move the entry's own pointer.
    std::shared_ptr<SequenceState> state = entries_[index].state;
    state->wait = WaitKind::None;
    state->condition = nullptr;
    // A counter rather than a flag: a sequence that starts another one nests a second Resume
    // inside the first.
    ++resuming_;
    state->leaf.resume();
    --resuming_;
    // Start may have added entries meanwhile; `index` still names this one.
    Entry& entry = entries_[index];
    if (state->error) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(state->error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        app_.GetLog().Error("A sequence of " + entry.owner->GetObject().Name() + " stopped: " + what);
        Finish(entry);
    } else if (state->finished) {
        Finish(entry);
    }
}

// Destroys the coroutine frame with its locals. The cleared root marks the entry as dead, so a
// second call does nothing and the passes skip it.
void SequenceRunner::Finish(Entry& entry) {
    if (entry.root) {
        entry.root.destroy();
        entry.root = {};
    }
}

void SequenceRunner::ResumeTimed() {
    const Time& time = app_.GetTime();
    double now = time.Now();
    long long frame = time.FrameCount();
    // Sequences started during the pass land beyond `count`; they have just run their first step
    // and wait for a later pass.
    size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        if (!entries_[i].root) {
            continue;
        }
        SequenceState& state = *entries_[i].state;
        if (state.frameSet >= frame || app_.PausedFor(entries_[i].owner->GetObject())) {
            continue;  // Every wait lasts into a later frame, and a paused one lasts the pause.
        }
        // The tolerance absorbs rounding: ten steps of 0.1 sum to just under 1.0, yet must end a
        // wait until 1.0. The condition is called only for an Until wait.
        bool over = (state.wait == WaitKind::Seconds && now + kTimeEpsilon >= state.until) ||
                    (state.wait == WaitKind::Until && state.condition && state.condition());
        if (over) {
            Resume(i);
        }
    }
    Compact();
}

void SequenceRunner::ResumeEndOfFrame() {
    size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        if (entries_[i].root && entries_[i].state->wait == WaitKind::EndOfFrame &&
            !app_.PausedFor(entries_[i].owner->GetObject())) {
            Resume(i);
        }
    }
    Compact();
}

void SequenceRunner::StopOwnedBy(const Component& owner) {
    if (resuming_ > 0) {
        // Objects are destroyed only between the steps that resume sequences.
        std::fprintf(stderr, "SequenceRunner: a sequence's component was destroyed while sequences ran\n");
        std::abort();
    }
    for (Entry& entry : entries_) {
        if (entry.owner == &owner) {
            Finish(entry);
        }
    }
    Compact();
}

void SequenceRunner::StopAll() {
    for (Entry& entry : entries_) {
        Finish(entry);
    }
    entries_.clear();
}

// Finished entries not yet compacted are left out.
size_t SequenceRunner::Count() const {
    size_t count = 0;
    for (const Entry& entry : entries_) {
        count += entry.root ? 1 : 0;
    }
    return count;
}

void SequenceRunner::Compact() {
    // Erasing shifts later entries, which would invalidate the index a running Resume still holds.
    if (resuming_ == 0) {
        std::erase_if(entries_, [](const Entry& entry) { return !entry.root; });
    }
}

}  // namespace engine::internal
