#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/Limiter.h"
#include "server/Storage.h"

namespace server {

class HttpService;

// Usage analytics: batches of select-content events from one installation, stored as they come. Nobody
// logs in to send them, so what one installation and one address may store is bounded per day.
class AnalyticsService {
public:
    struct Options {
        int batchesPerAddressPerMinute = 120;
        int eventsPerInstallationPerDay = 2'000;
        int eventsPerAddressPerDay = 20'000;
    };

    struct Event {
        std::string name;
        std::string contentType;
        std::string itemId;
        std::int64_t timeMs = 0;
    };

    static constexpr const char* kSelectContent = "select_content";
    static constexpr std::size_t kMaxEventsPerBatch = 100;
    static constexpr std::size_t kMaxTextBytes = 256;

    AnalyticsService(Storage& storage, Options options);

    void RegisterRoutes(HttpService& http);

    // Stores a batch in one transaction, within the installation's and the address's daily quotas (429
    // otherwise); returns how many were stored.
    int Store(const std::string& installationId, const std::string& address,
              const std::vector<Event>& events);

    // Installation ids are 8 to 64 letters, digits and '-'.
    static bool ValidInstallationId(const std::string& id);

private:
    Storage& storage_;
    Limiter batches_;
    Limiter installationEvents_;
    Limiter addressEvents_;
};

}  // namespace server
