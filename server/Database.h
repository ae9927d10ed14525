#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/Statement.h"

namespace server {

// One SQLite connection with its prepared statements kept for reuse. A connection is used by one thread
// at a time (the Storage pool hands it out).
class Database {
public:
    // A statement borrowed from the cache; reset when the borrow ends, so no read snapshot stays open.
    class Query {
    public:
        explicit Query(Statement& statement) : statement_(&statement) {}
        ~Query() { statement_->Reset(); }
        Query(const Query&) = delete;
        Query& operator=(const Query&) = delete;
        Statement* operator->() const { return statement_; }
        Statement& operator*() const { return *statement_; }

    private:
        Statement* statement_;
    };

    // A write transaction (BEGIN IMMEDIATE, so two writers never deadlock on the upgrade). Rolled back
    // unless Commit() was called.
    class Transaction {
    public:
        explicit Transaction(Database& db);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void Commit();

    private:
        Database& db_;
        bool done_ = false;
    };

    // Opens (creating) the file in WAL mode with foreign keys on. Throws StorageError.
    explicit Database(const std::filesystem::path& file);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The cached statement for this SQL text, ready to bind.
    Query Prepare(std::string_view sql);
    // Runs SQL text without parameters (schema, pragmas).
    void Exec(std::string_view sql);
    std::int64_t LastInsertRowId() const;
    int Changes() const;

    sqlite3* Handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Statement>> statements_;
};

}  // namespace server
