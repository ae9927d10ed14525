/*
 * Runs the work inside the await or on its own thread, and signals its end through a shared flag
 * that a WaitUntil polls.
 */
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
    // Stored last, with release order: whoever reads true with acquire also sees error_ and the
    // work's results.
    done_->store(true, std::memory_order_release);
}

bool WaitForWork::await_suspend(Sequence::Handle handle) {
    if (!handle.promise().state->time->FollowsWallClock()) {
        Run();
        return false;
    }
    // Tested once a frame from the next frame on, as any WaitUntil.
    WaitUntil{[done = done_] { return done->load(std::memory_order_acquire); }}.await_suspend(handle);
    thread_ = std::thread([this] { Run(); });
    return true;
}

void WaitForWork::await_resume() {
    if (thread_.joinable()) {
        // Joined before error_ is read, and so that the destructor finds nothing to wait for.
        thread_.join();
    }
    if (error_) {
        std::rethrow_exception(error_);
    }
}

}  // namespace engine
