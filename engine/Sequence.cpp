/*
 * Suspends and resumes the coroutines of the header: an awaitable writes its wait into the state
 * shared by the whole chain, and a finished inner sequence passes control back to its awaiter.
 */
#include "engine/Sequence.h"

#include "engine/Time.h"

namespace engine {

std::coroutine_handle<> Sequence::FinalAwaiter::await_suspend(Handle handle) noexcept {
    promise_type& promise = handle.promise();
    // An inner sequence hands control back to the one awaiting it, unless it failed: then the runner ends
    // the whole chain.
    if (promise.continuation && !promise.state->error) {
        promise.state->leaf = promise.continuation;
        return promise.continuation;
    }
    // A failed inner sequence takes neither branch: finished stays false and the stored error
    // alone marks the end.
    if (!promise.continuation) {
        promise.state->finished = true;
    }
    return std::noop_coroutine();
}

namespace {
void Arm(Sequence::Handle handle, internal::WaitKind kind) {
    internal::SequenceState& state = *handle.promise().state;
    state.wait = kind;
    state.leaf = handle;
    state.frameSet = state.time->FrameCount();
}
}  // namespace

void WaitSeconds::await_suspend(Sequence::Handle handle) const {
    Arm(handle, internal::WaitKind::Seconds);
    internal::SequenceState& state = *handle.promise().state;
    state.until = state.time->Now() + seconds;
}

void WaitEndOfFrame::await_suspend(Sequence::Handle handle) const {
    Arm(handle, internal::WaitKind::EndOfFrame);
}

void WaitUntil::await_suspend(Sequence::Handle handle) {
    Arm(handle, internal::WaitKind::Until);
    // Moved into the shared state because the awaitable may be a temporary, as in WaitForWork, and
    // gone before the next test.
    handle.promise().state->condition = std::move(condition);
}

}  // namespace engine
