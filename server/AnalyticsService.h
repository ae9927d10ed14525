#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/RateLimiter.h"
#include "server/Storage.h"

namespace server {

class HttpService;

// Usage analytics: batches of select-content events from one installation, stored as they come.
class AnalyticsService {
public:
    struct Event {
        std::string name;
        std::string contentType;
        std::string itemId;
        std::int64_t timeMs = 0;
    };

    static constexpr const char* kSelectContent = "select_content";
    static constexpr std::size_t kMaxEventsPerBatch = 100;
    static constexpr std::size_t kMaxTextBytes = 256;
    static constexpr int kBatchesPerMinute = 120;

    explicit AnalyticsService(Storage& storage);

    void RegisterRoutes(HttpService& http);

    // Stores a batch in one transaction; returns how many were stored.
    int Store(const std::string& installationId, const std::vector<Event>& events);

    // Installation ids are 8 to 64 letters, digits and '-'.
    static bool ValidInstallationId(const std::string& id);

private:
    Storage& storage_;
    RateLimiter batches_;
};

}  // namespace server
