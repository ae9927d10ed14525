#include "server/Storage.h"

#include "server/PrivateFiles.h"
#include "server/Schema.h"
#include "server/StorageError.h"

namespace server {
namespace {

// The files SQLite keeps beside the store: it makes them with the store's own mode.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

void TightenCompanions(const std::filesystem::path& file) {
    for (const char* suffix : kCompanions) {
        TightenIfPresent(file.string() + suffix);
    }
}

}  // namespace

Storage::Storage(const std::filesystem::path& dataDir, int connections, std::chrono::milliseconds wait)
    : file_(dataDir / kFileName), wait_(wait) {
    MakePrivateFolder(dataDir);
    TightenCompanions(file_);
    MakePrivateFile(file_);
    auto first = std::make_unique<Database>(file_);
    Schema::Migrate(*first);
    idle_.push_back(std::move(first));
    for (int i = 1; i < connections; ++i) {
        idle_.push_back(std::make_unique<Database>(file_));
    }
    // The WAL files the connections just made took the store's mode; this only confirms it.
    TightenCompanions(file_);
}

Storage::Lease Storage::Acquire() {
    std::unique_lock lock(mutex_);
    if (!released_.wait_for(lock, wait_, [&] { return !idle_.empty(); })) {
        throw StorageError("no store connection came free within " + std::to_string(wait_.count()) + " ms",
                           SQLITE_BUSY);
    }
    auto db = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(db));
}

void Storage::Release(std::unique_ptr<Database> db) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(db));
    }
    released_.notify_one();
}

Storage::Lease::~Lease() {
    if (db_) {
        storage_->Release(std::move(db_));
    }
}

int Storage::SchemaVersion() {
    auto db = Acquire();
    return Schema::Version(*db);
}

}  // namespace server
