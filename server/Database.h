#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/Statement.h"

namespace server {

enum class StoreEngine { Sqlite, Postgresql };

// A statement the engines spell differently, both spellings side by side where it is used. Most SQL is
// written once: `?` placeholders, ON CONFLICT, RETURNING and IS DISTINCT FROM read the same on both.
struct EngineSql {
    std::string_view sqlite;
    std::string_view postgresql;
};

// One connection to the store, with its prepared statements kept for reuse. A connection is used by one
// thread at a time (the Storage pool hands it out). SqliteDatabase and PostgresDatabase are the engines.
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

    // A write transaction, rolled back unless Commit() was called. On SQLite it begins IMMEDIATE, so the
    // writers are serialised whole and never deadlock on the upgrade; on PostgreSQL what must not race
    // takes a Lock (or is one atomic statement).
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

    virtual ~Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    virtual StoreEngine Engine() const = 0;

    // The cached statement for this SQL text, ready to bind.
    Query Prepare(std::string_view sql);
    Query Prepare(const EngineSql& sql) {
        return Prepare(Engine() == StoreEngine::Sqlite ? sql.sqlite : sql.postgresql);
    }
    // Runs SQL text without parameters (schema steps, settings); several statements may follow each other.
    virtual void Exec(std::string_view sql) = 0;
    // Rows the last statement inserted, changed or deleted.
    virtual int Changes() const = 0;
    // Inside an open transaction: holds (scope, key) until the transaction ends, so a check and the write it
    // allows are never interleaved with another transaction's for the same key, in any process.
    virtual void Lock(std::string_view scope, std::string_view key) = 0;

protected:
    Database() = default;
    virtual std::unique_ptr<Statement> Compile(std::string_view sql) = 0;
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // Engines call this before they close their handle: the statements go first.
    void ForgetStatements() { statements_.clear(); }

private:
    std::unordered_map<std::string, std::unique_ptr<Statement>> statements_;
};

}  // namespace server
