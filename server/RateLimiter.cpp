/*
 * Keeps each key's latest event times, oldest first, and blocks the key while limit_ of them lie
 * within the window. Asking never counts as an event; callers do that through Record. One mutex
 * guards the table, and the two prune helpers rely on their caller holding it.
 */
#include "server/RateLimiter.h"

namespace server {

void RateLimiter::Prune(std::deque<Clock::time_point>& events, Clock::time_point now) {
    // Times are appended in order, so pruning can stop at the first one still inside the window.
    while (!events.empty() && now - events.front() >= window_) {
        events.pop_front();
    }
}

void RateLimiter::PruneAll(Clock::time_point now) {
    for (auto it = events_.begin(); it != events_.end();) {
        Prune(it->second, now);
        it = it->second.empty() ? events_.erase(it) : std::next(it);
    }
}

bool RateLimiter::Blocked(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto found = events_.find(key);
    if (found == events_.end()) {
        return false;
    }
    Prune(found->second, Clock::now());
    return static_cast<int>(found->second.size()) >= limit_;
}

int RateLimiter::RetryAfterSeconds(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto found = events_.find(key);
    if (found == events_.end() || static_cast<int>(found->second.size()) < limit_) {
        return 0;
    }
    auto left = window_ - (Clock::now() - found->second.front());
    // Rounded up, so 2.1 seconds left gives 3 and not a wait that ends too early.
    return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(left).count());
}

void RateLimiter::Record(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto now = Clock::now();
    // Keys that went quiet are dropped now and then, so the table cannot grow without bound.
    if (++recordsSincePrune_ >= 4096) {
        recordsSincePrune_ = 0;
        PruneAll(now);
    }
    // Looked up after PruneAll, which may erase this very entry.
    auto& events = events_[key];
    Prune(events, now);
    events.push_back(now);
    // The newest limit_ times are enough to decide, which also bounds each key's memory.
    if (static_cast<int>(events.size()) > limit_) {
        events.pop_front();
    }
}

void RateLimiter::Clear(const std::string& key) {
    std::lock_guard lock(mutex_);
    events_.erase(key);
}

}  // namespace server
