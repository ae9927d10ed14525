#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "server/Database.h"

namespace server {

// Counts what each key (an account, an address, an installation) spent within a sliding window, in the
// store: counts hold across restarts, and a slot taken inside a write transaction is taken atomically with
// whatever else that transaction checks, so concurrent requests, in one server process or in many on one
// PostgreSQL store, can never pass the limit together.
class Limiter {
public:
    struct Taken {
        bool ok = false;
        // The event recorded (for Give back), when ok.
        std::int64_t event = 0;
        // When refused: seconds until enough of the window has passed to make room (at least 1).
        int retryAfterSeconds = 0;
    };

    // `scope` names the limit in the store; `limit` is the weight a key may spend per window.
    Limiter(std::string scope, std::int64_t limit, std::chrono::seconds window);

    // Inside an open write transaction on `db`: records `weight` for the key when it fits the limit.
    Taken Take(Database& db, const std::string& key, std::int64_t weight = 1);
    // Hands a taken slot back (an attempt that turned out not to count).
    void Give(Database& db, std::int64_t event);
    // Forgets everything the key spent.
    void Clear(Database& db, const std::string& key);

    std::int64_t Limit() const { return limit_; }
    std::chrono::seconds Window() const { return window_; }

private:
    std::string scope_;
    std::int64_t limit_;
    std::chrono::seconds window_;
    // Keys that went quiet are dropped from the store now and then.
    std::atomic<std::int64_t> takesSincePurge_{0};
};

}  // namespace server
