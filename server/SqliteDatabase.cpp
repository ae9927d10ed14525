/*
 * Runs SQL on one SQLite connection and turns failing result codes into StorageError. A compiled
 * statement is bound, stepped row by row, read by column, then reset for another round. Compile
 * hands such statements out through the Statement interface, while Exec runs SQL text directly,
 * including the connection's own setup. Parameter indexes start at 1, column indexes at 0.
 */
#include "server/SqliteDatabase.h"

#include "server/StorageError.h"

namespace server {

namespace {

[[noreturn]] void Fail(sqlite3* db, int code, std::string_view what) {
    throw StorageError(std::string(what) + ": " + sqlite3_errmsg(db), code);
}

class SqliteStatement final : public Statement {
public:
    // If preparing fails, SQLite leaves stmt_ null, so nothing leaks even though the destructor
    // does not run for a throwing constructor.
    SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
        int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                    &stmt_, nullptr);
        if (rc != SQLITE_OK) {
            Fail(db, rc, "prepare");
        }
    }
    ~SqliteStatement() override { sqlite3_finalize(stmt_); }

    using Statement::Bind;
    Statement& Bind(int index, std::int64_t value) override {
        return Check(sqlite3_bind_int64(stmt_, index, value));
    }
    Statement& Bind(int index, std::string_view text) override {
        // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's buffer may
        // go away before Step.
        return Check(
            sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    }
    Statement& BindBlob(int index, std::span<const std::uint8_t> bytes) override {
        // SQLite binds NULL when given a null pointer, which an empty span may hold. Pointing at
        // this byte with length 0 stores an empty blob instead.
        static const std::uint8_t kEmpty = 0;
        return Check(sqlite3_bind_blob64(stmt_, index, bytes.empty() ? &kEmpty : bytes.data(), bytes.size(),
                                         SQLITE_TRANSIENT));
    }
    Statement& BindNull(int index) override { return Check(sqlite3_bind_null(stmt_, index)); }

    bool Step() override {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc == SQLITE_DONE) {
            return false;
        }
        // Resetting ends the failed execution but keeps its error on the connection, so Fail can
        // still read the message.
        sqlite3_reset(stmt_);
        Fail(db_, rc, "step");
    }

    void Reset() override {
        sqlite3_reset(stmt_);
        // sqlite3_reset alone keeps the bound values, and a parameter left unbound in the next
        // round would silently reuse the old one.
        sqlite3_clear_bindings(stmt_);
    }

    std::int64_t Int(int column) const override { return sqlite3_column_int64(stmt_, column); }
    std::string Text(int column) const override {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        // The length is asked for after sqlite3_column_text, which may convert the value first.
        // NULL also comes back as an empty string; IsNull tells the two apart.
        return text ? std::string(text, sqlite3_column_bytes(stmt_, column)) : std::string();
    }
    std::vector<std::uint8_t> Blob(int column) const override {
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
        return bytes ? std::vector<std::uint8_t>(bytes, bytes + sqlite3_column_bytes(stmt_, column))
                     : std::vector<std::uint8_t>();
    }
    bool IsNull(int column) const override { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

private:
    Statement& Check(int rc) {
        if (rc != SQLITE_OK) {
            Fail(db_, rc, "bind");
        }
        return *this;
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file) {
    // NOMUTEX drops SQLite's own locking of the connection, so two threads must not use it at the
    // same time.
    int rc = sqlite3_open_v2(file.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed.
        // The text is copied before that.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StorageError("cannot open " + file.string() + ": " + message, rc);
    }
    sqlite3_busy_timeout(db_, 5000);
    Exec("PRAGMA journal_mode=WAL");
    // NORMAL is durable across application crashes in WAL mode; only a power loss can drop the last commits.
    Exec("PRAGMA synchronous=NORMAL");
    Exec("PRAGMA foreign_keys=ON");
}

SqliteDatabase::~SqliteDatabase() {
    // sqlite3_close refuses with SQLITE_BUSY while a statement is unfinalized, so cached ones have
    // to go first.
    ForgetStatements();
    sqlite3_close(db_);
}

std::unique_ptr<Statement> SqliteDatabase::Compile(std::string_view sql) {
    return std::make_unique<SqliteStatement>(db_, sql);
}

void SqliteDatabase::Exec(std::string_view sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The message is copied because SQLite's buffer must be freed before the throw.
        std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw StorageError(message, rc);
    }
}

int SqliteDatabase::Changes() const {
    return sqlite3_changes(db_);
}

}  // namespace server
