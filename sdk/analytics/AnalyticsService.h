#pragma once

#include <string>

namespace sdk::analytics {

// The analytics service as the game uses it: one kind of event, the select-content event, with its content
// type (the event's label) and item id (the event's number as decimal text). Logging returns at once;
// delivery is the implementation's business: the server client (Analytics) queues and sends, the recorder
// (RecordingAnalytics) keeps the events in memory for tests.
class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    virtual void LogSelectContent(const std::string& contentType, const std::string& itemId) = 0;
};

}  // namespace sdk::analytics
