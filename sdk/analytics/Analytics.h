#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "engine/Log.h"
#include "sdk/analytics/AnalyticsService.h"
#include "sdk/http/Endpoint.h"

namespace sdk::analytics {

// Usage analytics: the select-content event (a content type and an item id). Every event goes first to a
// queue on disk ("analytics-queue.jsonl" in the data folder, one event a line) and a sending thread
// posts the queue oldest first, in batches. While the server cannot be reached the events wait there,
// across restarts, and go out once it answers again. The installation id is made once and kept in
// "analytics-installation".
class Analytics : public AnalyticsService {
public:
    static constexpr const char* kQueueFileName = "analytics-queue.jsonl";
    static constexpr const char* kInstallationFileName = "analytics-installation";
    static constexpr const char* kSelectContent = "select_content";
    static constexpr std::size_t kBatchSize = 50;
    // Beyond this the oldest events are dropped, so an installation that never reaches the server cannot
    // fill the disk.
    static constexpr std::size_t kMaxQueued = 10000;

    struct Options {
        // Pause between sending rounds; it doubles after each failure, up to maxRetryDelay.
        std::chrono::milliseconds sendInterval{2000};
        std::chrono::milliseconds maxRetryDelay{60000};
    };

    Analytics(engine::Log& log, http::Endpoint endpoint, std::filesystem::path dataDir);
    Analytics(engine::Log& log, http::Endpoint endpoint, std::filesystem::path dataDir, Options options);
    ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    // Off: events are not recorded. On by default.
    void SetAnalyticsCollectionEnabled(bool enabled);
    void LogSelectContent(const std::string& contentType, const std::string& itemId) override;
    // Starts a sending round now instead of at the next interval.
    void Flush();

    std::size_t QueuedCount() const;
    const std::string& InstallationId() const { return installationId_; }

private:
    void LoadQueue();
    void SaveQueue();
    void RunSender();
    // One batch: true when the server took it (or refused it for good), false to retry later.
    bool SendBatch();

    engine::Log& log_;
    http::Endpoint endpoint_;
    std::filesystem::path dataDir_;
    Options options_;
    std::string installationId_;
    bool enabled_ = true;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    // How many events have left the front of the queue (sent or dropped) since the start.
    std::uint64_t frontSequence_ = 0;
    bool flush_ = false;
    bool stopping_ = false;
    std::thread sender_;
};

}  // namespace sdk::analytics
