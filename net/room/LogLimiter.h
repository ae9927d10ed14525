#pragma once

// LogLimiter: at most linesPerWindow log lines of one kind about one address per window; the rest are
// counted and told in one line when the window ends or when the next line of that key is let through.
// Thread-safe (one mutex); standard library only. The API:
//
//   struct LogLimiterOptions { std::size_t linesPerWindow = 5;
//                              std::chrono::steady_clock::duration window = std::chrono::seconds(60);
//                              std::size_t maxKeys = 1024; };     (also LogLimiter::Options)
//   explicit LogLimiter(LogLimiterOptions options = {});
//
//   struct LogLimiterDecision { bool write; std::vector<std::string> notes; };   (also LogLimiter::Decision)
//   Decision Check(std::string_view address, std::string_view kind, Clock::time_point now = Clock::now());
//       Write every note first, then the caller's own line if write is true.
//   std::vector<std::string> Expire(Clock::time_point now = Clock::now());
//       Notes for every key whose window has ended with lines held back; those keys are forgotten. Call it
//       now and then (a timer) so a flood that stopped is still told.
//   std::vector<std::string> Flush();
//       Notes for every key with lines held back, windows ended or not; every key is forgotten (at a stop).
//
//   A note reads "<kind>: <N> similar lines from <address> held back" (address and kind made fit for a log
//   line with ForLog). kind is one of the caller's fixed texts ("refused frame"), never outside text.
//
// Memory: at most maxKeys (address, kind) keys are tracked. Once full (after forgetting ended windows), lines
// about further addresses share one key per kind under the address "other addresses", so a flood from many
// addresses is bounded too (and lines of kinds past maxKeys share the kind "other lines").
//
// Usage:
//   auto decision = limiter.Check(address, "refused frame");
//   for (const auto& note : decision.notes) spdlog::warn("{}", note);
//   if (decision.write) spdlog::warn("peer {} refused: {}", address, ForLog(reason));

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace net::room {

struct LogLimiterOptions {
    std::size_t linesPerWindow = 5;
    std::chrono::steady_clock::duration window = std::chrono::seconds(60);
    std::size_t maxKeys = 1024;
};

struct LogLimiterDecision {
    bool write = false;              // write the caller's line
    std::vector<std::string> notes;  // write these first
};

class LogLimiter {
public:
    using Clock = std::chrono::steady_clock;
    using Options = LogLimiterOptions;
    using Decision = LogLimiterDecision;

    // The address lines about addresses past maxKeys are counted under.
    static constexpr std::string_view kOtherAddresses = "other addresses";
    static constexpr std::string_view kOtherKinds = "other lines";

    explicit LogLimiter(Options options = {});

    Decision Check(std::string_view address, std::string_view kind, Clock::time_point now = Clock::now());
    std::vector<std::string> Expire(Clock::time_point now = Clock::now());
    std::vector<std::string> Flush();

    // How many keys are tracked now (for tests of the memory bound).
    std::size_t TrackedKeys() const;

private:
    struct Entry {
        std::string address;
        std::string kind;
        Clock::time_point windowStart;
        std::size_t written = 0;
        std::size_t heldBack = 0;
    };

    static std::string Note(const Entry& entry);
    bool Ended(const Entry& entry, Clock::time_point now) const;
    // Forgets the keys whose window has ended (every key when `all`), noting those that held lines back.
    void Forget(Clock::time_point now, bool all, std::vector<std::string>& notes);
    void Count(Entry& entry, Clock::time_point now, Decision& decision) const;

    const Options options_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> keys_;
    std::unordered_map<std::string, Entry> others_;  // by kind, once keys_ is full
    Clock::time_point lastSweep_{};
};

}  // namespace net::room
