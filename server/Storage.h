#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/Database.h"

namespace server {

// A PostgreSQL database that one or many server processes share, by its libpq connection string.
struct PostgresAddress {
    std::string conninfo;
};

// The server's store, its schema created and migrated on open, and a pool of connections shared by every
// service. Either one SQLite file in WAL mode under the data folder (readers run side by side; SQLite
// serialises the writers) or a PostgreSQL database (what must hold across processes is held by the
// database: row locks, Database::Lock, atomic statements; nothing shared lives in a process).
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
    // Connects `connections` times and migrates the schema (one process at a time: concurrent starts wait
    // for each other). Throws StorageError when the database cannot be reached or used.
    Storage(const PostgresAddress& address, int connections,
            std::chrono::milliseconds wait = std::chrono::milliseconds(5000));
    // `store` empty: the SQLite file under `dataDir`; postgresql://... or postgres://...: that database.
    // Throws StorageError for anything else.
    static std::unique_ptr<Storage> Open(const std::string& store, const std::filesystem::path& dataDir,
                                         int connections, std::chrono::milliseconds wait);
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // A free connection, waiting for one at most the store's bound; beyond it throws StorageError with
    // SQLITE_BUSY, whichever the engine (the HTTP side answers 503 Busy). Inside a NoWaiting scope it waits
    // not at all: with no connection free it throws StoreWouldWait.
    Lease Acquire();

    // While one lives, Acquire on this thread never waits (the HTTP front's reactor threads serve quick
    // reads this way, and must not stall every connection they hold behind a busy pool).
    class NoWaiting {
    public:
        NoWaiting();
        ~NoWaiting();
        NoWaiting(const NoWaiting&) = delete;
        NoWaiting& operator=(const NoWaiting&) = delete;

    private:
        bool before_;
    };

    StoreEngine Engine() const { return engine_; }
    // The SQLite file; empty on PostgreSQL.
    const std::filesystem::path& File() const { return file_; }
    // For the log: the file, or the database's name, host and port (never a password).
    const std::string& Description() const { return description_; }
    int SchemaVersion();

private:
    void Release(std::unique_ptr<Database> db);

    void Fill(std::unique_ptr<Database> first, int connections,
              const std::function<std::unique_ptr<Database>()>& open);

    StoreEngine engine_;
    std::filesystem::path file_;
    std::string description_;
    std::chrono::milliseconds wait_;
    std::mutex mutex_;
    std::condition_variable released_;
    std::vector<std::unique_ptr<Database>> idle_;
};

}  // namespace server
