/*
 * Moves records from callers to the server through a deque in memory mirrored by a file with one
 * JSON record a line. Push adds at the back of both. The sender thread copies a batch from the
 * front, posts it with the mutex released, and removes it from deque and file once the server has
 * answered for good. One mutex guards the deque, its front counter, the two flags and the writes
 * to the queue file.
 */
#include "sdk/analytics/DiskQueue.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "sdk/http/HttpClient.h"

namespace sdk::analytics {

using nlohmann::json;

namespace {

std::string NewRandomId() {
    unsigned char bytes[16];
    if (sodium_init() < 0) {
        return "installation-unknown";
    }
    randombytes_buf(bytes, sizeof bytes);
    // 16 bytes make 32 hex digits, and the last place holds the terminating zero.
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
    // A short write counts as a failure, and fsync comes before the rename so that the new name
    // never stands for contents still on their way to the disk.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    return ok && std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

std::string DiskQueue::RandomId() {
    return NewRandomId();
}

std::string DiskQueue::InstallationId(engine::Log& log, const std::filesystem::path& dataDir,
                                      const std::string& fileName) {
    std::error_code ignored;
    std::filesystem::create_directories(dataDir, ignored);
    std::string id;
    std::ifstream in(dataDir / fileName);
    std::getline(in, id);
    // A missing or empty file leaves the id at length 0, so it gets a new one here; a kept id of
    // 32 digits passes. If the write fails the new id is still returned and serves this run.
    if (id.size() < 8 || id.size() > 64) {
        id = NewRandomId();
        if (!WriteAtomically(dataDir / fileName, id)) {
            log.Warning("Analytics: cannot keep the installation id in " + dataDir.string());
        }
    }
    return id;
}

DiskQueue::DiskQueue(engine::Log& log, http::Endpoint endpoint, std::filesystem::path dataDir,
                     std::string installationId, Route route, Options options)
    : log_(log),
      endpoint_(std::move(endpoint)),
      dataDir_(std::move(dataDir)),
      installationId_(std::move(installationId)),
      route_(std::move(route)),
      options_(options) {
    // The queue is loaded before the thread exists, which is why LoadQueue takes no lock.
    LoadQueue();
    sender_ = std::thread([this] { RunSender(); });
}

DiskQueue::~DiskQueue() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so the sender cannot check the flag, miss the change and then sleep
        // through the notification. The join waits for a batch already being posted; what is still
        // queued stays in the file for the next start.
        stopping_ = true;
    }
    wake_.notify_one();
    sender_.join();
}

void DiskQueue::Push(std::string record) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(record));
    if (queue_.size() > route_.maxQueued) {
        queue_.pop_front();
        // Counts the drop, so that a batch being posted right now can tell that its first record
        // is already gone.
        ++frontSequence_;
        log_.Warning("Analytics: the queue of " + route_.what + " is full; the oldest was dropped");
        SaveQueue();
        return;
    }
    // Appending one line is enough while nothing is dropped.
    std::ofstream out(dataDir_ / route_.fileName, std::ios::app);
    // The record must hold no raw line break, or it would be read back as two lines; JSON dumped
    // without indentation has none.
    out << queue_.back() << "\n";
    if (!out) {
        log_.Warning("Analytics: cannot write the queue of " + route_.what);
    }
}

void DiskQueue::Flush() {
    {
        std::lock_guard lock(mutex_);
        flush_ = true;
    }
    wake_.notify_one();
}

std::size_t DiskQueue::QueuedCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void DiskQueue::LoadQueue() {
    std::ifstream in(dataDir_ / route_.fileName);
    for (std::string line; std::getline(in, line);) {
        // A line cut short by a crash is not a record.
        auto record = json::parse(line, nullptr, false);
        if (record.is_object() && record.contains(route_.requiredField)) {
            queue_.push_back(line);
        }
    }
    // Trims memory only; the file keeps the extra lines until the next SaveQueue.
    while (queue_.size() > route_.maxQueued) {
        queue_.pop_front();
    }
}

// The caller must hold the mutex, which is not recursive, so nothing in here may lock it again.
void DiskQueue::SaveQueue() {
    std::string text;
    for (const auto& line : queue_) {
        text += line + "\n";
    }
    if (!WriteAtomically(dataDir_ / route_.fileName, text)) {
        log_.Warning("Analytics: cannot write the queue of " + route_.what);
    }
}

void DiskQueue::RunSender() {
    auto delay = options_.sendInterval;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, delay, [&] { return stopping_ || flush_; });
            if (stopping_) {
                return;
            }
            // Cleared before the round starts: a Flush that arrives during the round sets it again
            // and the next wait ends at once.
            flush_ = false;
        }
        bool ok = true;
        // One round empties the queue batch by batch, so 120 records go out as 50, 50 and 20; the
        // first failure ends it.
        while (ok && QueuedCount() > 0) {
            ok = SendBatch();
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
        }
        // With the default options, failures in a row wait 4, 8, 16, 32 and then 60 seconds; a
        // good round returns to 2.
        delay = ok ? options_.sendInterval : std::min(delay * 2, options_.maxRetryDelay);
    }
}

bool DiskQueue::SendBatch() {
    std::size_t count;
    std::uint64_t firstSent;
    json records = json::array();
    {
        std::lock_guard lock(mutex_);
        firstSent = frontSequence_;
        count = std::min(queue_.size(), kBatchSize);
        for (std::size_t i = 0; i < count; ++i) {
            // This parse throws on bad text, so Push must be given valid JSON; lines from the file
            // were checked in LoadQueue.
            records.push_back(json::parse(queue_[i]));
        }
    }
    json body = {{"installation_id", installationId_}, {route_.listKey, records}};
    std::string noAnswer;
    const std::string sent = body.dump();
    auto result = http::CallSpread(
        endpoint_, turn_,
        [&](httplib::Client& client) { return client.Post(route_.path, sent, "application/json"); },
        noAnswer);
    // No answer, a server error or too many requests may pass, so the batch stays queued for a
    // later round.
    if (!result || result->status >= 500 || result->status == 429) {
        return false;
    }
    if (result->status != 200) {
        // The server will never take this batch; keeping it would block every later record.
        log_.Error("Analytics: the server refused " + std::to_string(count) + " " + route_.what + ": " +
                   result->body);
    }
    std::lock_guard lock(mutex_);
    // Records dropped for room while the batch was out were among the sent ones; remove only the rest.
    const std::uint64_t sentEnd = firstSent + count;
    // With firstSent 100 and 50 records sent, sentEnd is 150. If Push dropped 3 meanwhile, the
    // front stands at 103 and 47 are left to remove; if it dropped 50 or more, none are.
    const std::size_t left =
        sentEnd > frontSequence_ ? static_cast<std::size_t>(sentEnd - frontSequence_) : 0;
    const std::size_t remove = std::min(left, queue_.size());
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(remove));
    frontSequence_ += remove;
    SaveQueue();
    return true;
}

}  // namespace sdk::analytics
