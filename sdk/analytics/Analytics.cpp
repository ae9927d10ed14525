/*
 * Turns content selections into JSON events and pushes them to a disk queue set up for the
 * analytics path, under an installation id read from the data directory.
 */
#include "sdk/analytics/Analytics.h"

#include <chrono>
#include <nlohmann/json.hpp>

namespace sdk::analytics {

using nlohmann::json;

Analytics::Analytics(engine::Log& log, http::Endpoint endpoint, std::filesystem::path dataDir)
    : Analytics(log, std::move(endpoint), std::move(dataDir), Options{}) {}

Analytics::Analytics(engine::Log& log, http::Endpoint endpoint, std::filesystem::path dataDir,
                     Options options)
    : installationId_(DiskQueue::InstallationId(log, dataDir, kInstallationFileName)),
      queue_(log, std::move(endpoint), dataDir, installationId_,
             {kQueueFileName, "/analytics/events", "events", "content_type", "events", kMaxQueued}, options) {
}

void Analytics::SetAnalyticsCollectionEnabled(bool enabled) {
    enabled_ = enabled;
}

void Analytics::LogSelectContent(const std::string& contentType, const std::string& itemId) {
    // Events logged while collection is off are dropped, not kept for later; those already queued
    // stay.
    if (!enabled_) {
        return;
    }
    // Stamped here, so the time is that of the selection, not of the sending.
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    queue_.Push(
        json{{"name", kSelectContent}, {"content_type", contentType}, {"item_id", itemId}, {"time_ms", now}}
            .dump());
}

}  // namespace sdk::analytics
