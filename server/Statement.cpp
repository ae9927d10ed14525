/*
 * Wraps one prepared SQLite statement from compilation to finalization, throwing StorageError when
 * a call fails. Callers bind parameters, counted from 1, then call Step and read columns, counted
 * from 0, while it returns true. Reset has to come before binding again, since SQLite rejects a
 * bind on a statement that has been stepped and not reset.
 */
#include "server/Statement.h"

#include "server/StorageError.h"

namespace server {

namespace {

[[noreturn]] void Fail(sqlite3* db, int code, std::string_view what) {
    throw StorageError(std::string(what) + ": " + sqlite3_errmsg(db), code);
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    // PERSISTENT hints that the statement will be kept and reused many times.
    int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_,
                                nullptr);
    if (rc != SQLITE_OK) {
        Fail(db, rc, "prepare");
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::Bind(int index, std::int64_t value) {
    int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) {
        Fail(db_, rc, "bind");
    }
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
    // SQLite takes its own copy here, so text need only live until the call returns.
    int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) {
        Fail(db_, rc, "bind");
    }
    return *this;
}

Statement& Statement::BindBlob(int index, std::span<const std::uint8_t> bytes) {
    // Stands in for the possibly null data() of an empty span, which would bind NULL rather than a
    // zero-length blob.
    static const std::uint8_t kEmpty = 0;
    int rc = sqlite3_bind_blob64(stmt_, index, bytes.empty() ? &kEmpty : bytes.data(), bytes.size(),
                                 SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) {
        Fail(db_, rc, "bind");
    }
    return *this;
}

Statement& Statement::BindNull(int index) {
    int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) {
        Fail(db_, rc, "bind");
    }
    return *this;
}

bool Statement::Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // The step's error survives this reset, so the message built next still describes it.
    sqlite3_reset(stmt_);
    Fail(db_, rc, "step");
}

void Statement::Run() {
    // Rows are discarded; the loop ends at SQLITE_DONE or by the exception from Step.
    while (Step()) {
    }
}

void Statement::Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string(text, sqlite3_column_bytes(stmt_, column)) : std::string();
}

std::vector<std::uint8_t> Statement::Blob(int column) const {
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    // SQLite returns a null pointer for NULL and for a zero-length blob alike, so both give an
    // empty vector.
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + sqlite3_column_bytes(stmt_, column))
                 : std::vector<std::uint8_t>();
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

}  // namespace server
