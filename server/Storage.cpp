#include "server/Storage.h"

#include "server/Schema.h"

namespace server {

Storage::Storage(const std::filesystem::path& dataDir, int connections) : file_(dataDir / kFileName) {
    std::filesystem::create_directories(dataDir);
    auto first = std::make_unique<Database>(file_);
    Schema::Migrate(*first);
    idle_.push_back(std::move(first));
    for (int i = 1; i < connections; ++i) {
        idle_.push_back(std::make_unique<Database>(file_));
    }
}

Storage::Lease Storage::Acquire() {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [&] { return !idle_.empty(); });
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
