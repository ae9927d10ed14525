#pragma once

#include <libpq-fe.h>

#include <string>
#include <string_view>

#include "server/Database.h"

namespace server {

// The PostgreSQL engine: one libpq connection to a database that many server processes share. Statements
// are prepared once per connection with `?` placeholders turned into $N; values go as text (bytes as
// binary) and PostgreSQL infers their types from where they stand. A connection that was lost is opened
// again on its next use (the statement that saw it fail answers SQLITE_BUSY: the client tries again).
class PostgresDatabase final : public Database {
public:
    // `conninfo` is a libpq connection string (postgresql://host:port/name or key=value pairs); a password
    // is best left to PGPASSFILE or ~/.pgpass, as libpq reads them. Throws StorageError.
    explicit PostgresDatabase(const std::string& conninfo);
    ~PostgresDatabase() override;

    StoreEngine Engine() const override { return StoreEngine::Postgresql; }
    void Exec(std::string_view sql) override;
    int Changes() const override { return changes_; }
    // A transaction-scoped advisory lock on a 64-bit hash of (scope, key): it ends with the transaction
    // (commit, rollback or a lost connection), so it can never be left behind.
    void Lock(std::string_view scope, std::string_view key) override;

    // "?" and "?N" as "$N", outside quoted text; `count` gets the highest N.
    static std::string Placeholders(std::string_view sql, int* count);
    // The SQLite code a PostgreSQL SQLSTATE stands for (null: no answer, the connection is gone).
    static int CodeOf(const char* sqlstate);

    // For the engine's statements: the live connection (reopened when lost), and how many times it was
    // reopened (a statement prepared on an earlier one prepares again).
    PGconn* Connection();
    int Generation() const { return generation_; }
    void SetChanges(int changes) { changes_ = changes; }
    // Throws StorageError for a failed result (which it clears).
    [[noreturn]] void Fail(PGresult* result, std::string_view what);
    // Runs a prepared statement, and first the BEGIN of a transaction that has sent nothing yet, both in
    // one round trip. The statement's result (failed or not), or StorageError when BEGIN failed.
    PGresult* ExecPrepared(const std::string& name, int count, const char* const* values, const int* lengths,
                           const int* binary);
    std::string NextStatementName() { return "s" + std::to_string(++statements_); }

private:
    std::unique_ptr<Statement> Compile(std::string_view sql) override;
    // A transaction's BEGIN waits for its first statement and goes with it.
    void Begin() override { beginPending_ = true; }
    void Commit() override;
    void Rollback() override;
    void Configure();
    // SQL text as it is, whatever the transaction's state.
    PGresult* ExecText(const std::string& sql);

    PGconn* conn_ = nullptr;
    int generation_ = 0;
    int changes_ = 0;
    int statements_ = 0;
    bool beginPending_ = false;
};

}  // namespace server
