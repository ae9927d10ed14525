/*
 * Collects work under a mutex and runs it in batches on the caller's thread.
 */
#include "engine/MainThreadQueue.h"

namespace engine {

void MainThreadQueue::Post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(work));
}

void MainThreadQueue::RunPending() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // The lock covers only the swap, so running work can call Post without deadlock.
        batch.swap(pending_);
    }
    for (auto& work : batch) {
        work();
    }
}

bool MainThreadQueue::Empty() const {
    std::lock_guard lock(mutex_);
    return pending_.empty();
}

}  // namespace engine
