/*
 * Opens the store on either engine and lends its connections out. Open picks a constructor from
 * the address; each constructor makes one connection and hands it, with a factory for more, to
 * Fill, which migrates the schema over the first before opening the rest. From then on idle_ holds
 * the free connections under mutex_: Acquire moves one out into a Lease, and the Lease's
 * destructor gives it back through Release, which wakes one waiter. A Storage must therefore
 * outlive its leases.
 */
#include "server/Storage.h"

#include <spdlog/spdlog.h>

#include "server/PostgresDatabase.h"
#include "server/PrivateFiles.h"
#include "server/Schema.h"
#include "server/SqliteDatabase.h"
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
    : engine_(StoreEngine::Sqlite), file_(dataDir / kFileName), description_(file_.string()), wait_(wait) {
    MakePrivateFolder(dataDir);
    TightenCompanions(file_);
    // The store must have its final mode before SQLite opens it, since the companion files take
    // theirs from it.
    MakePrivateFile(file_);
    Fill(std::make_unique<SqliteDatabase>(file_), connections,
         [&] { return std::make_unique<SqliteDatabase>(file_); });
    // The WAL files the connections just made took the store's mode; this only confirms it.
    TightenCompanions(file_);
}

Storage::Storage(const PostgresAddress& address, int connections, std::chrono::milliseconds wait)
    : engine_(StoreEngine::Postgresql), wait_(wait) {
    char* error = nullptr;
    // Parsed only to describe the store and to warn; the connections below get the original
    // string.
    PQconninfoOption* options = PQconninfoParse(address.conninfo.c_str(), &error);
    if (options == nullptr) {
        std::string message = error ? error : "out of memory";
        PQfreemem(error);
        // libpq quotes the address, which may hold a password: the message names it without repeating it.
        for (auto at = message.find(address.conninfo); at != std::string::npos && !address.conninfo.empty();
             at = message.find(address.conninfo)) {
            message.replace(at, address.conninfo.size(), "the address given");
        }
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
            message.pop_back();
        }
        throw StorageError("the PostgreSQL address cannot be read: " + message, SQLITE_MISUSE);
    }
    std::string database, host, port;
    // The array ends at an entry with a null keyword, and an option without a value has a null
    // val, read here as empty.
    for (auto* option = options; option->keyword != nullptr; ++option) {
        const std::string value = option->val ? option->val : "";
        const std::string_view keyword = option->keyword;
        if (keyword == "password" && !value.empty()) {
            spdlog::warn(
                "store: the PostgreSQL address holds a password, which other users may read in the "
                "process list; keep it in PGPASSFILE or ~/.pgpass instead");
        }
        if (keyword == "dbname") {
            database = value;
        } else if (keyword == "host") {
            host = value;
        } else if (keyword == "port") {
            port = value;
        }
    }
    // The strings taken above are copies, so the array can go before they are used.
    PQconninfoFree(options);
    description_ = "PostgreSQL database " + (database.empty() ? std::string("(default)") : database) +
                   " on " + (host.empty() ? std::string("(default host)") : host) +
                   (port.empty() ? "" : ":" + port);
    const std::string conninfo = address.conninfo;
    Fill(std::make_unique<PostgresDatabase>(conninfo), connections,
         [&] { return std::make_unique<PostgresDatabase>(conninfo); });
}

std::unique_ptr<Storage> Storage::Open(const std::string& store, const std::filesystem::path& dataDir,
                                       int connections, std::chrono::milliseconds wait) {
    if (store.empty()) {
        return std::make_unique<Storage>(dataDir, connections, wait);
    }
    if (store.starts_with("postgresql://") || store.starts_with("postgres://")) {
        return std::make_unique<Storage>(PostgresAddress{store}, connections, wait);
    }
    throw StorageError("--store takes a postgresql:// address", SQLITE_MISUSE);
}

// The loop starts at 1 because the first connection is already in the pool: with connections at 4
// it opens three more, and with 1 or less the pool still holds one.
void Storage::Fill(std::unique_ptr<Database> first, int connections,
                   const std::function<std::unique_ptr<Database>()>& open) {
    Schema::Migrate(*first);
    idle_.push_back(std::move(first));
    for (int i = 1; i < connections; ++i) {
        idle_.push_back(open());
    }
}

namespace {
thread_local bool tNoWaiting = false;
}  // namespace

// Remembers the earlier value so that scopes nest: leaving an inner one restores true while the
// outer one still lives.
Storage::NoWaiting::NoWaiting() : before_(tNoWaiting) {
    tNoWaiting = true;
}

Storage::NoWaiting::~NoWaiting() {
    tNoWaiting = before_;
}

Storage::Lease Storage::Acquire() {
    std::unique_lock lock(mutex_);
    // Tested under the lock, so idle_ cannot change before the wait; with a connection free the
    // wait below returns at once.
    if (tNoWaiting && idle_.empty()) {
        throw StoreWouldWait();
    }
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
        // The lock ends before the notify, so the woken thread need not block on it.
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(db));
    }
    released_.notify_one();
}

Storage::Lease::~Lease() {
    // A moved-from lease holds null and returns nothing, so a connection goes back once.
    if (db_) {
        storage_->Release(std::move(db_));
    }
}

int Storage::SchemaVersion() {
    auto db = Acquire();
    return Schema::Version(*db);
}

}  // namespace server
