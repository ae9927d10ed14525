#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/internal/Url.h"

namespace engine::internal {

struct DownloadResult {
    std::vector<std::uint8_t> bytes;
    int status = 0;     // HTTP status; 0 for files and failures before an answer
    std::string error;  // empty on success
};

// Fetches http, https and file addresses on a few worker threads. Each download is bounded in bytes and in
// time: the time limit runs from the moment a worker takes the download up and is enforced by a watchdog
// that aborts the connection, so a server that stalls cannot hold a worker past it. An https server's
// certificate is verified: it must chain to the system's CA store, or to the certificates of the
// download's CA file alone when it names one, and be for the address's host.
class Downloader {
public:
    using Done = std::function<void(DownloadResult)>;

    explicit Downloader(int workers = 4);
    // Aborts what is running and drops what waits; no `done` runs after the destructor returns.
    ~Downloader();

    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // `done` runs exactly once, on a worker or the watchdog thread (never inside Start).
    void Start(Url url, size_t maxBytes, std::chrono::milliseconds timeout, std::string caFile, Done done);

private:
    struct Job;

    void WorkerLoop();
    void WatchdogLoop();
    void Run(const std::shared_ptr<Job>& job);
    void FetchHttp(const std::shared_ptr<Job>& job);
    static void Finish(Job& job, DownloadResult result);

    const int workerCount_;
    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable watchdogWake_;
    std::deque<std::shared_ptr<Job>> waiting_;
    std::list<std::shared_ptr<Job>> running_;
    std::vector<std::thread> workers_;  // started on the first download
    std::thread watchdog_;
    bool stopping_ = false;
};

}  // namespace engine::internal
