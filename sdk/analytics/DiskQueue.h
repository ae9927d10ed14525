#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "engine/Log.h"
#include "sdk/http/Endpoint.h"

namespace sdk::analytics {

// Records that an installation sends to the server without anyone logged in, kept on disk until the server
// has them: a file in the data folder holds one JSON record a line, and a sending thread posts them oldest
// first, in batches of { "installation_id": ..., <listKey>: [...] }. While the server cannot be reached the
// records wait there, across restarts, and go out once it answers again; a batch the server refuses for
// good is dropped with a log line rather than block every later one.
class DiskQueue {
public:
    static constexpr std::size_t kBatchSize = 50;

    struct Options {
        // Pause between sending rounds; it doubles after each failure, up to maxRetryDelay.
        std::chrono::milliseconds sendInterval{2000};
        std::chrono::milliseconds maxRetryDelay{60000};
    };

    struct Route {
        std::string fileName;           // the queue's file in the data folder
        std::string path;               // where batches are posted
        std::string listKey;            // the batch's list of records
        std::string requiredField;      // a line without it is not a record (a line cut short by a crash)
        std::string what;               // the records' name in log lines ("events")
        std::size_t maxQueued = 10000;  // beyond this the oldest are dropped, so the disk never fills
    };

    DiskQueue(engine::Log& log, http::Endpoint endpoint, std::filesystem::path dataDir,
              std::string installationId, Route route, Options options);
    ~DiskQueue();
    DiskQueue(const DiskQueue&) = delete;
    DiskQueue& operator=(const DiskQueue&) = delete;

    // Appends one record (a JSON object, dumped) and keeps it on disk.
    void Push(std::string record);
    // Starts a sending round now instead of at the next interval.
    void Flush();
    std::size_t QueuedCount() const;

    // 128 random bits as 32 hex digits: an installation's id, a record's own id.
    static std::string RandomId();
    // The installation's id, made once and kept in `fileName` in the data folder.
    static std::string InstallationId(engine::Log& log, const std::filesystem::path& dataDir,
                                      const std::string& fileName);

private:
    void LoadQueue();
    void SaveQueue();
    void RunSender();
    // One batch: true when the server took it (or refused it for good), false to retry later.
    bool SendBatch();

    engine::Log& log_;
    http::Endpoint endpoint_;
    // Whose turn the next batch is, among the endpoint's servers.
    std::atomic<std::size_t> turn_{0};
    std::filesystem::path dataDir_;
    std::string installationId_;
    Route route_;
    Options options_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    // How many records have left the front of the queue (sent or dropped) since the start.
    std::uint64_t frontSequence_ = 0;
    bool flush_ = false;
    bool stopping_ = false;
    std::thread sender_;
};

}  // namespace sdk::analytics
