#pragma once

#include <string>
#include <vector>

#include "sdk/analytics/AnalyticsService.h"

namespace sdk::analytics {

// Keeps every event in order, in memory: what the game logged, for tests and for a game with no analytics
// service attached.
class RecordingAnalytics : public AnalyticsService {
public:
    struct Event {
        std::string contentType;
        std::string itemId;
        bool operator==(const Event&) const = default;
    };

    void LogSelectContent(const std::string& contentType, const std::string& itemId) override {
        events_.push_back({contentType, itemId});
    }

    const std::vector<Event>& Events() const { return events_; }
    void Clear() { events_.clear(); }

private:
    std::vector<Event> events_;
};

}  // namespace sdk::analytics
