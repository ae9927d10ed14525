#include "sdk/analytics/Analytics.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "sdk/http/HttpClient.h"

namespace sdk::analytics {

using nlohmann::json;

namespace {

std::string NewInstallationId() {
    unsigned char bytes[16];
    if (sodium_init() < 0) {
        return "installation-unknown";
    }
    randombytes_buf(bytes, sizeof bytes);
    char hex[33];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

// Writes the whole file beside its place and renames it over, so a crash leaves the old or the new file.
bool WriteAtomically(const std::filesystem::path& path, const std::string& text) {
    const std::filesystem::path temp = path.string() + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    return ok && std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

Analytics::Analytics(engine::Log& log, http::Endpoint endpoint, std::filesystem::path dataDir)
    : Analytics(log, std::move(endpoint), std::move(dataDir), Options{}) {}

Analytics::Analytics(engine::Log& log, http::Endpoint endpoint, std::filesystem::path dataDir, Options options)
    : log_(log), endpoint_(std::move(endpoint)), dataDir_(std::move(dataDir)), options_(options) {
    std::error_code ignored;
    std::filesystem::create_directories(dataDir_, ignored);
    std::ifstream in(dataDir_ / kInstallationFileName);
    std::getline(in, installationId_);
    if (installationId_.size() < 8 || installationId_.size() > 64) {
        installationId_ = NewInstallationId();
        if (!WriteAtomically(dataDir_ / kInstallationFileName, installationId_)) {
            log_.Warning("Analytics: cannot keep the installation id in " + dataDir_.string());
        }
    }
    LoadQueue();
    sender_ = std::thread([this] { RunSender(); });
}

Analytics::~Analytics() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    sender_.join();
}

void Analytics::SetAnalyticsCollectionEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
}

void Analytics::LogSelectContent(const std::string& contentType, const std::string& itemId) {
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    json event = {{"name", kSelectContent}, {"content_type", contentType}, {"item_id", itemId}, {"time_ms", now}};
    std::lock_guard lock(mutex_);
    if (!enabled_) {
        return;
    }
    queue_.push_back(event.dump());
    if (queue_.size() > kMaxQueued) {
        queue_.pop_front();
        ++frontSequence_;
        log_.Warning("Analytics: the queue is full; the oldest event was dropped");
        SaveQueue();
        return;
    }
    // Appending one line is enough while nothing is dropped.
    std::ofstream out(dataDir_ / kQueueFileName, std::ios::app);
    out << queue_.back() << "\n";
    if (!out) {
        log_.Warning("Analytics: cannot write the event queue");
    }
}

void Analytics::Flush() {
    {
        std::lock_guard lock(mutex_);
        flush_ = true;
    }
    wake_.notify_one();
}

std::size_t Analytics::QueuedCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void Analytics::LoadQueue() {
    std::ifstream in(dataDir_ / kQueueFileName);
    for (std::string line; std::getline(in, line);) {
        // A line cut short by a crash is not an event.
        auto event = json::parse(line, nullptr, false);
        if (event.is_object() && event.contains("content_type")) {
            queue_.push_back(line);
        }
    }
    while (queue_.size() > kMaxQueued) {
        queue_.pop_front();
    }
}

void Analytics::SaveQueue() {
    std::string text;
    for (const auto& line : queue_) {
        text += line + "\n";
    }
    if (!WriteAtomically(dataDir_ / kQueueFileName, text)) {
        log_.Warning("Analytics: cannot write the event queue");
    }
}

void Analytics::RunSender() {
    auto delay = options_.sendInterval;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, delay, [&] { return stopping_ || flush_; });
            if (stopping_) {
                return;
            }
            flush_ = false;
        }
        bool ok = true;
        while (ok && QueuedCount() > 0) {
            ok = SendBatch();
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
        }
        delay = ok ? options_.sendInterval : std::min(delay * 2, options_.maxRetryDelay);
    }
}

bool Analytics::SendBatch() {
    std::size_t count;
    std::uint64_t firstSent;
    json events = json::array();
    {
        std::lock_guard lock(mutex_);
        firstSent = frontSequence_;
        count = std::min(queue_.size(), kBatchSize);
        for (std::size_t i = 0; i < count; ++i) {
            events.push_back(json::parse(queue_[i]));
        }
    }
    json body = {{"installation_id", installationId_}, {"events", events}};
    httplib::Client client = http::ClientFor(endpoint_);
    auto result = client.Post("/analytics/events", body.dump(), "application/json");
    if (!result || result->status >= 500 || result->status == 429) {
        return false;
    }
    if (result->status != 200) {
        // The server will never take this batch; keeping it would block every later event.
        log_.Error("Analytics: the server refused " + std::to_string(count) + " events: " + result->body);
    }
    std::lock_guard lock(mutex_);
    // Events dropped for room while the batch was out were among the sent ones; remove only the rest.
    const std::uint64_t sentEnd = firstSent + count;
    const std::size_t left = sentEnd > frontSequence_ ? static_cast<std::size_t>(sentEnd - frontSequence_) : 0;
    const std::size_t remove = std::min(left, queue_.size());
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(remove));
    frontSequence_ += remove;
    SaveQueue();
    return true;
}

}  // namespace sdk::analytics
