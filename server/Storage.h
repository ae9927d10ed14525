#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "server/Database.h"

namespace server {

// The server's store: one SQLite file in WAL mode under the data folder, its schema created and migrated
// on open, and a pool of connections shared by every service (readers run side by side; SQLite serialises
// the writers).
class Storage {
public:
    // A connection borrowed from the pool for the length of one request.
    class Lease {
    public:
        Lease(Storage& storage, std::unique_ptr<Database> db) : storage_(&storage), db_(std::move(db)) {}
        ~Lease();
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        Database* operator->() const { return db_.get(); }
        Database& operator*() const { return *db_; }

    private:
        Storage* storage_;
        std::unique_ptr<Database> db_;
    };

    static constexpr const char* kFileName = "tallyra.db";

    // Creates the folder when missing, opens the file and migrates the schema. The folder is made 0700 and
    // the store and its WAL and journal files 0600 whatever the umask; wider ones are tightened with a
    // warning in the log. Throws StorageError when the folder or file cannot be used.
    // A request waits at most `wait` for a free connection.
    Storage(const std::filesystem::path& dataDir, int connections,
            std::chrono::milliseconds wait = std::chrono::milliseconds(5000));
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // A free connection, waiting for one at most the store's bound; beyond it throws StorageError with
    // SQLITE_BUSY (the HTTP side answers 503 Busy).
    Lease Acquire();

    const std::filesystem::path& File() const { return file_; }
    int SchemaVersion();

private:
    void Release(std::unique_ptr<Database> db);

    std::filesystem::path file_;
    std::chrono::milliseconds wait_;
    std::mutex mutex_;
    std::condition_variable released_;
    std::vector<std::unique_ptr<Database>> idle_;
};

}  // namespace server
