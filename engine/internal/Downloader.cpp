/*
 * Runs downloads on worker threads that start with the first request. Start queues a job, a worker
 * moves it to running_ and fetches it, and the watchdog ends jobs that pass their deadline. Worker
 * and watchdog may both try to finish a job; the job's atomic flag lets one result through. mutex_
 * guards the queue, the running list and stopping_, while each job's clientMutex guards its client
 * pointer. Where both are held, mutex_ is taken first.
 */
#include "engine/internal/Downloader.h"

#include <httplib.h>
#include <openssl/x509.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace engine::internal {

// One download, shared by the worker that runs it and the running_ list through which the watchdog
// and the destructor reach it.
struct Downloader::Job {
    Url url;
    size_t maxBytes = 0;
    std::chrono::milliseconds timeout{0};
    std::string caFile;  // empty: the system's CA store
    Done done;
    // Written under mutex_ before the job enters running_, so the watchdog reads a settled value.
    std::chrono::steady_clock::time_point deadline;
    std::atomic<bool> finished{false};
    std::mutex clientMutex;
    // Points at a local of FetchHttp, so it may be used only with clientMutex held.
    httplib::Client* client = nullptr;  // set while a request is in flight
};

namespace {

std::string SizeLimitText(size_t maxBytes) {
    return "answer larger than " + std::to_string(maxBytes) + " bytes";
}

// %g drops trailing zeros: 1500 ms reads "1.5 s" and 30000 ms reads "30 s".
std::string TimeoutText(std::chrono::milliseconds timeout) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", double(timeout.count()) / 1000.0);
    return std::string("no answer within ") + seconds + " s";
}

DownloadResult ReadFile(const std::string& path, size_t maxBytes) {
    DownloadResult result;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        result.error = "no such file: " + path;
        return result;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        result.error = "cannot read " + path + ": " + ec.message();
        return result;
    }
    // Checked before the buffer is sized, so a file over the limit costs no memory.
    if (size > maxBytes) {
        result.error = SizeLimitText(maxBytes);
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    result.bytes.resize(size);
    // A file that shrank after its size was taken gives a short read; the partial bytes are
    // dropped and it counts as a failure.
    if (!in.read(reinterpret_cast<char*>(result.bytes.data()), std::streamsize(size))) {
        result.bytes.clear();
        result.error = "cannot read " + path;
    }
    return result;
}

// The library's name for the failure, and for a refused certificate what was wrong with it.
std::string NoAnswerText(const httplib::Client& client, const httplib::Result& answer,
                         const std::string& host) {
    std::string text = httplib::to_string(answer.error());
    if (answer.error() == httplib::Error::SSLServerVerification) {
        const long verified = client.get_openssl_verify_result();
        // A chain that verified was refused for its name.
        text += verified == X509_V_OK ? ": the certificate is not for " + host
                                      : std::string(": ") + X509_verify_cert_error_string(verified);
    }
    return text;
}

}  // namespace

// At least one worker: with zero, jobs would wait forever, and workers_ would stay empty, so the
// next Start would assign over a running watchdog thread.
Downloader::Downloader(int workers) : workerCount_(workers < 1 ? 1 : workers) {}

// Marks running jobs finished before stopping their clients, so the fetch that then fails has no
// callback to run. The lock is released before the joins because workers and watchdog need mutex_
// to see stopping_ and leave.
Downloader::~Downloader() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
        for (const auto& job : running_) {
            job->finished = true;  // no callback from here on
            std::lock_guard clientLock(job->clientMutex);
            if (job->client != nullptr) {
                job->client->stop();
            }
        }
    }
    workAvailable_.notify_all();
    watchdogWake_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
    // Not joinable when no download was ever started.
    if (watchdog_.joinable()) {
        watchdog_.join();
    }
}

void Downloader::Start(Url url, size_t maxBytes, std::chrono::milliseconds timeout, std::string caFile,
                       Done done) {
    auto job = std::make_shared<Job>();
    job->url = std::move(url);
    job->maxBytes = maxBytes;
    job->timeout = timeout;
    job->caFile = std::move(caFile);
    job->done = std::move(done);
    {
        std::lock_guard lock(mutex_);
        // Tested under the lock, so two first calls at the same time cannot both start the
        // threads.
        if (workers_.empty()) {
            for (int i = 0; i < workerCount_; ++i) {
                workers_.emplace_back([this] { WorkerLoop(); });
            }
            watchdog_ = std::thread([this] { WatchdogLoop(); });
        }
        waiting_.push_back(std::move(job));
    }
    workAvailable_.notify_one();
}

// exchange returns the old value, so the first caller sees false and runs done, and a later one
// drops its result.
void Downloader::Finish(Job& job, DownloadResult result) {
    if (!job.finished.exchange(true)) {
        job.done(std::move(result));
    }
}

void Downloader::WorkerLoop() {
    std::unique_lock lock(mutex_);
    while (true) {
        workAvailable_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_) {
            return;
        }
        std::shared_ptr<Job> job = std::move(waiting_.front());
        waiting_.pop_front();
        // The clock starts here, so time spent in the queue does not count against the limit.
        job->deadline = std::chrono::steady_clock::now() + job->timeout;
        // A list keeps this iterator valid while other workers insert and erase their own jobs.
        auto place = running_.insert(running_.end(), job);
        lock.unlock();
        // The new deadline may be earlier than the one the watchdog sleeps towards, so it has to
        // look again.
        watchdogWake_.notify_one();
        Run(job);
        lock.lock();
        running_.erase(place);
    }
}

// Rescans the running jobs after each wake and sleeps until the earliest open deadline. Since the
// scan starts afresh, a spurious or early wake does no harm.
void Downloader::WatchdogLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        auto next = std::chrono::steady_clock::time_point::max();
        const auto now = std::chrono::steady_clock::now();
        for (const auto& job : running_) {
            // Already reported, but its worker has not yet removed it from the list.
            if (job->finished) {
                continue;
            }
            if (job->deadline <= now) {
                // Report first, so the game sees the limit kept even if the abort takes a moment.
                Finish(*job, DownloadResult{{}, 0, TimeoutText(job->timeout)});
                std::lock_guard clientLock(job->clientMutex);
                if (job->client != nullptr) {
                    job->client->stop();
                }
            } else if (job->deadline < next) {
                next = job->deadline;
            }
        }
        // No open deadline: sleep until a worker takes a job or the destructor wakes us.
        if (next == std::chrono::steady_clock::time_point::max()) {
            watchdogWake_.wait(lock);
        } else {
            watchdogWake_.wait_until(lock, next);
        }
    }
}

void Downloader::Run(const std::shared_ptr<Job>& job) {
    if (job->url.scheme == "file") {
        Finish(*job, ReadFile(job->url.target, job->maxBytes));
        return;
    }
    FetchHttp(job);
}

void Downloader::FetchHttp(const std::shared_ptr<Job>& job) {
    std::string origin = job->url.scheme + "://" + job->url.host;
    if (job->url.port != 0) {
        origin += ":" + std::to_string(job->url.port);
    }
    httplib::Client client(origin);
    // Holds microseconds, so limits below a second survive. The client applies these to single
    // steps, while the watchdog bounds the download as a whole.
    const auto seconds = std::chrono::duration_cast<std::chrono::microseconds>(job->timeout);
    client.set_connection_timeout(seconds);
    client.set_read_timeout(seconds);
    client.set_write_timeout(seconds);
    client.set_follow_location(true);
    client.enable_server_certificate_verification(true);
    if (!job->caFile.empty()) {
        client.set_ca_cert_path(job->caFile);
    }
    {
        // The check and the publishing share one lock. Whoever sets finished and then takes
        // clientMutex either finds the client to stop or did so early enough for this check to end
        // the job.
        std::lock_guard clientLock(job->clientMutex);
        if (job->finished) {
            return;
        }
        job->client = &client;
    }

    DownloadResult result;
    bool tooLarge = false;
    const httplib::Result answer = client.Get(
        job->url.target, httplib::Headers{},
        [&](const httplib::Response& response) {
            result.status = response.status;
            if (response.has_header("Content-Length")) {
                const std::string length = response.get_header_value("Content-Length");
                std::uint64_t declared = 0;
                const auto [end, ec] =
                    std::from_chars(length.data(), length.data() + length.size(), declared);
                // Refuses an oversized answer before its body arrives, including a length too big
                // for 64 bits. A length that does not parse is ignored, and the count below
                // decides.
                if (ec == std::errc::result_out_of_range || (ec == std::errc{} && declared > job->maxBytes)) {
                    tooLarge = true;
                    return false;
                }
            }
            return true;
        },
        [&](const char* data, size_t length) {
            // Counts what really arrives, for answers with no declared length or a wrong one. With
            // a limit of 1000 and 900 bytes held, a block of 101 ends the transfer.
            if (result.bytes.size() + length > job->maxBytes) {
                tooLarge = true;
                return false;
            }
            result.bytes.insert(result.bytes.end(), data, data + length);
            // Returning false cancels the transfer once the watchdog or the destructor has ended
            // the job.
            return !job->finished.load();
        });
    {
        // Withdrawn before client goes out of scope, so nobody can call stop on a destroyed
        // object.
        std::lock_guard clientLock(job->clientMutex);
        job->client = nullptr;
    }

    // Tested first, because refusing the data also makes Get report a failure, which would
    // otherwise hide the real reason.
    if (tooLarge) {
        Finish(*job, DownloadResult{{}, result.status, SizeLimitText(job->maxBytes)});
    } else if (!answer && std::chrono::steady_clock::now() >= job->deadline) {
        // The client's own read or connect timeout is the same limit; it may fire just before the watchdog.
        Finish(*job, DownloadResult{{}, 0, TimeoutText(job->timeout)});
    } else if (!answer) {
        Finish(*job, DownloadResult{{}, result.status, NoAnswerText(client, answer, job->url.host)});
    } else {
        result.status = answer->status;
        // The body stays in the result: a 404 gives the error "HTTP 404" together with the page's
        // bytes.
        if (result.status < 200 || result.status > 299) {
            result.error = "HTTP " + std::to_string(result.status);
        }
        Finish(*job, std::move(result));
    }
}

}  // namespace engine::internal
