#include "engine/WaitForWork.h"

#include "engine/Time.h"

namespace engine {

WaitForWork::~WaitForWork() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void WaitForWork::Run() noexcept {
    try {
        work_();
    } catch (...) {
        error_ = std::current_exception();
    }
    done_->store(true, std::memory_order_release);
}

bool WaitForWork::await_suspend(Sequence::Handle handle) {
    internal::SequenceState& state = *handle.promise().state;
    if (!state.time->FollowsWallClock()) {
        Run();
        return false;
    }
    // A condition wait, as WaitUntil arms one: tested once a frame from the next frame on.
    state.wait = internal::WaitKind::Until;
    state.leaf = handle;
    state.frameSet = state.time->FrameCount();
    state.condition = [done = done_] { return done->load(std::memory_order_acquire); };
    thread_ = std::thread([this] { Run(); });
    return true;
}

void WaitForWork::await_resume() {
    if (thread_.joinable()) {
        thread_.join();
    }
    if (error_) {
        std::rethrow_exception(error_);
    }
}

}  // namespace engine
