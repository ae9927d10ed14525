/*
 * Decides which log lines are written by counting them per address and kind. Check finds or makes
 * the entry for a line and Count judges the line against that entry's window. Forget drops
 * entries, for Check when the table is full and for Expire and Flush. Check, Expire, Flush and
 * TrackedKeys take mutex_, which is not recursive; the private helpers rely on the lock being held
 * and must not take it again.
 */
#include "net/room/LogLimiter.h"

#include "net/room/LogText.h"

namespace net::room {
namespace {

// The zero byte keeps apart pairs that would otherwise join to the same text: without it "ab" with
// "c" and "a" with "bc" would share one count.
std::string KeyOf(std::string_view address, std::string_view kind) {
    std::string key;
    key.reserve(address.size() + 1 + kind.size());
    key.append(address);
    key += '\0';
    key.append(kind);
    return key;
}

}  // namespace

LogLimiter::LogLimiter(Options options) : options_(options) {}

std::string LogLimiter::Note(const Entry& entry) {
    return ForLog(entry.kind) + ": " + std::to_string(entry.heldBack) + " similar lines from " +
           ForLog(entry.address) + " held back";
}

// A window runs from its entry's own first line, not from fixed clock steps, and has ended once
// exactly options_.window has passed.
bool LogLimiter::Ended(const Entry& entry, Clock::time_point now) const {
    return now - entry.windowStart >= options_.window;
}

void LogLimiter::Forget(Clock::time_point now, bool all, std::vector<std::string>& notes) {
    for (auto* map : {&keys_, &others_}) {
        for (auto it = map->begin(); it != map->end();) {
            if (!all && !Ended(it->second, now)) {
                ++it;
                continue;
            }
            // The note has to come before the erase, which destroys the entry and its count.
            if (it->second.heldBack > 0) {
                notes.push_back(Note(it->second));
            }
            it = map->erase(it);
        }
    }
    // Expire passes here too, so its walk also puts off the next sweep from Check.
    if (!all) {
        lastSweep_ = now;
    }
}

void LogLimiter::Count(Entry& entry, Clock::time_point now, Decision& decision) const {
    if (Ended(entry, now)) {
        if (entry.heldBack > 0) {
            decision.notes.push_back(Note(entry));
        }
        entry.windowStart = now;
        entry.written = 0;
        entry.heldBack = 0;
    }
    if (entry.written < options_.linesPerWindow) {
        ++entry.written;
        decision.write = true;
    } else {
        ++entry.heldBack;
    }
}

LogLimiter::Decision LogLimiter::Check(std::string_view address, std::string_view kind,
                                       Clock::time_point now) {
    Decision decision;
    std::lock_guard lock(mutex_);
    std::string key = KeyOf(address, kind);
    auto it = keys_.find(key);
    if (it == keys_.end()) {
        // A full table is swept at most eight times a window, so a flood of new addresses does not make
        // every line walk the whole table.
        if (keys_.size() >= options_.maxKeys && now - lastSweep_ >= options_.window / 8) {
            Forget(now, false, decision.notes);
        }
        // Asked again, because the sweep may have made room for the new key.
        if (keys_.size() >= options_.maxKeys) {
            // Kinds are the caller's fixed texts; should they not be, they too share one key past the bound.
            std::string otherKind(others_.size() >= options_.maxKeys && !others_.contains(std::string(kind))
                                      ? kOtherKinds
                                      : kind);
            auto other = others_.find(otherKind);
            if (other == others_.end()) {
                other = others_.emplace(otherKind, Entry{std::string(kOtherAddresses), otherKind, now, 0, 0})
                            .first;
            }
            Count(other->second, now, decision);
            return decision;
        }
        it = keys_.emplace(std::move(key), Entry{std::string(address), std::string(kind), now, 0, 0}).first;
    }
    Count(it->second, now, decision);
    return decision;
}

std::vector<std::string> LogLimiter::Expire(Clock::time_point now) {
    std::vector<std::string> notes;
    std::lock_guard lock(mutex_);
    Forget(now, false, notes);
    return notes;
}

std::vector<std::string> LogLimiter::Flush() {
    std::vector<std::string> notes;
    std::lock_guard lock(mutex_);
    // The time has no effect here, since `all` skips the window test.
    Forget(Clock::now(), true, notes);
    return notes;
}

std::size_t LogLimiter::TrackedKeys() const {
    std::lock_guard lock(mutex_);
    return keys_.size() + others_.size();
}

}  // namespace net::room
