#pragma once

#include <sqlite3.h>

#include <filesystem>

#include "server/Database.h"

namespace server {

// The SQLite engine: one connection to the store file, in WAL mode with foreign keys on.
class SqliteDatabase final : public Database {
public:
    // Opens (creating) the file. Throws StorageError.
    explicit SqliteDatabase(const std::filesystem::path& file);
    ~SqliteDatabase() override;

    StoreEngine Engine() const override { return StoreEngine::Sqlite; }
    void Exec(std::string_view sql) override;
    int Changes() const override;
    // Nothing to hold: BEGIN IMMEDIATE already serialises every writer of the file.
    void Lock(std::string_view, std::string_view) override {}

private:
    std::unique_ptr<Statement> Compile(std::string_view sql) override;
    void Begin() override { Exec("BEGIN IMMEDIATE"); }
    void Commit() override { Exec("COMMIT"); }
    void Rollback() override { Exec("ROLLBACK"); }

    sqlite3* db_ = nullptr;
};

}  // namespace server
