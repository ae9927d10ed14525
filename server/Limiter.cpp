/*
 * Keeps a sliding-window limit as one row per accepted take in limiter_events, so a key's spending
 * is the sum of its rows younger than the window. Take locks the key, drops its expired rows, sums
 * the rest and inserts a row only if the weight fits. Give and Clear make room again by deleting
 * rows.
 */
#include "server/Limiter.h"

#include <algorithm>

#include "server/Clock.h"

namespace server {

namespace {

constexpr std::int64_t kTakesBetweenPurges = 1024;

}  // namespace

Limiter::Limiter(std::string scope, std::int64_t limit, std::chrono::seconds window)
    : scope_(std::move(scope)), limit_(limit), window_(window) {}

Limiter::Taken Limiter::Take(Database& db, const std::string& key, std::int64_t weight) {
    const std::int64_t now = UnixMillis();
    const std::int64_t windowMs = std::chrono::duration_cast<std::chrono::milliseconds>(window_).count();
    const std::int64_t expired = now - windowMs;
    // The key's check and the slot it allows are one step for every process on the store.
    db.Lock(scope_, key);
    // The delete further down cleans only the key asked about, so about every 1024th take on this
    // object sweeps the whole scope.
    if (++takesSincePurge_ >= kTakesBetweenPurges) {
        takesSincePurge_ = 0;
        db.Prepare("DELETE FROM limiter_events WHERE scope = ? AND at <= ?")
            ->Bind(1, scope_)
            .Bind(2, expired)
            .Run();
    }
    db.Prepare("DELETE FROM limiter_events WHERE scope = ? AND key = ? AND at <= ?")
        ->Bind(1, scope_)
        .Bind(2, key)
        .Bind(3, expired)
        .Run();
    std::int64_t spent, oldest;
    {
        auto sum = db.Prepare(
            "SELECT coalesce(sum(weight), 0), min(at) FROM limiter_events WHERE scope = ? AND key = ?");
        sum->Bind(1, scope_).Bind(2, key).Step();
        spent = sum->Int(0);
        oldest = sum->IsNull(1) ? now : sum->Int(1);
    }
    Taken taken;
    // Reaching the limit exactly is allowed: with a limit of 5 and 4 spent, weight 1 passes and
    // weight 2 is refused.
    if (spent + weight > limit_) {
        // Rounds up the time until the oldest row expires: 1500 ms left gives (1500 + 999) / 1000
        // = 2 seconds.
        taken.retryAfterSeconds =
            static_cast<int>(std::max<std::int64_t>(1, (oldest + windowMs - now + 999) / 1000));
        return taken;
    }
    auto insert =
        db.Prepare("INSERT INTO limiter_events (scope, key, at, weight) VALUES (?, ?, ?, ?) RETURNING id");
    insert->Bind(1, scope_).Bind(2, key).Bind(3, now).Bind(4, weight).Step();
    taken.ok = true;
    taken.event = insert->Int(0);
    return taken;
}

void Limiter::Give(Database& db, std::int64_t event) {
    db.Prepare("DELETE FROM limiter_events WHERE id = ?")->Bind(1, event).Run();
}

void Limiter::Clear(Database& db, const std::string& key) {
    db.Prepare("DELETE FROM limiter_events WHERE scope = ? AND key = ?")->Bind(1, scope_).Bind(2, key).Run();
}

}  // namespace server
