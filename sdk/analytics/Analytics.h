#pragma once

#include <atomic>
#include <filesystem>
#include <string>

#include "engine/Log.h"
#include "sdk/analytics/AnalyticsService.h"
#include "sdk/analytics/DiskQueue.h"
#include "sdk/http/Endpoint.h"

namespace sdk::analytics {

// Usage analytics: the select-content event (a content type and an item id). Every event goes first to a
// queue on disk ("analytics-queue.jsonl" in the data folder, one event a line, see DiskQueue) and a
// sending thread posts the queue to /analytics/events oldest first, in batches. While the server cannot be
// reached the events wait there, across restarts, and go out once it answers again. The installation id is
// made once and kept in "analytics-installation".
class Analytics : public AnalyticsService {
public:
    static constexpr const char* kQueueFileName = "analytics-queue.jsonl";
    static constexpr const char* kInstallationFileName = "analytics-installation";
    static constexpr const char* kSelectContent = "select_content";
    static constexpr std::size_t kBatchSize = DiskQueue::kBatchSize;
    // Beyond this the oldest events are dropped, so an installation that never reaches the server cannot
    // fill the disk.
    static constexpr std::size_t kMaxQueued = 10000;

    using Options = DiskQueue::Options;

    Analytics(engine::Log& log, http::Endpoint endpoint, std::filesystem::path dataDir);
    Analytics(engine::Log& log, http::Endpoint endpoint, std::filesystem::path dataDir, Options options);

    // Off: events are not recorded. On by default.
    void SetAnalyticsCollectionEnabled(bool enabled);
    void LogSelectContent(const std::string& contentType, const std::string& itemId) override;
    // Starts a sending round now instead of at the next interval.
    void Flush() { queue_.Flush(); }

    std::size_t QueuedCount() const { return queue_.QueuedCount(); }
    const std::string& InstallationId() const { return installationId_; }

private:
    std::string installationId_;
    std::atomic<bool> enabled_ = true;
    DiskQueue queue_;
};

}  // namespace sdk::analytics
