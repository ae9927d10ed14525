#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

// Counts events per key (an account, an address) in a sliding window and says when a key has had too
// many. Used before any password hashing, so refused attempts cost almost nothing.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    RateLimiter(int limit, std::chrono::seconds window) : limit_(limit), window_(window) {}

    // Whether the key has reached the limit within the window.
    bool Blocked(const std::string& key);
    // Seconds until the key's oldest counted event leaves the window (0 when not blocked).
    int RetryAfterSeconds(const std::string& key);
    void Record(const std::string& key);
    void Clear(const std::string& key);

private:
    void Prune(std::deque<Clock::time_point>& events, Clock::time_point now);
    void PruneAll(Clock::time_point now);

    int limit_;
    std::chrono::seconds window_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> events_;
    std::int64_t recordsSincePrune_ = 0;
};

}  // namespace server
