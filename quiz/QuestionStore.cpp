#include "quiz/QuestionStore.h"

#include <sqlite3.h>

#include "engine/Log.h"

namespace tallyra {

namespace {

// A connection lives inside one call on one thread, so it needs no mutex of its own.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_SHAREDCACHE | SQLITE_OPEN_NOMUTEX;

}  // namespace

// One open/close cycle of the database file. The cycle opens into the page cache the store's anchor
// connection keeps (see Open), so it costs neither a file open nor a schema read, and the write-ahead log
// with normal syncs keeps each statement cheap (a quiz start runs up to 190 of them) while a killed game
// still leaves a sound file: a statement is either in the log or not. Only a power cut could lose the last
// statements, and the table is rebuilt at every quiz start anyway.
struct QuestionStore::Connection {
    Connection(const std::filesystem::path& path, bool& openFlag) : openFlag_(openFlag) {
        if (openFlag_) {
            throw StoreError("There is already an open connection");
        }
        if (sqlite3_open_v2(path.c_str(), &db, kOpenFlags, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            throw StoreError("Could not open database file: " + path.string());
        }
        openFlag_ = true;
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    ~Connection() {
        sqlite3_finalize(statement);
        sqlite3_close(db);
        openFlag_ = false;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Prepare(const std::string& sql) {
        if (db == nullptr) {
            throw StoreError("SQLite database is not open.");
        }
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) !=
            SQLITE_OK) {
            throw StoreError(sqlite3_errmsg(db));
        }
    }

    void Finalize() {
        int result = sqlite3_finalize(statement);
        statement = nullptr;
        if (result != SQLITE_OK) {
            throw StoreError("Could not finalize SQL statement.");
        }
    }

    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;

private:
    bool& openFlag_;
};

namespace {

QueryValue ReadCell(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return static_cast<int32_t>(sqlite3_column_int(statement, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, column);
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            return std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, column));
            return std::vector<uint8_t>(bytes, bytes + sqlite3_column_bytes(statement, column));
        }
        default:
            return std::monostate{};
    }
}

constexpr const char* kUnusableStore = "ERROR: Can't execute the query, verify DB origin file";

}  // namespace

bool RunStore(engine::Log& log, const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const StoreError& error) {
        log.Error(error.what());
        return false;
    }
}

QuestionStore::QuestionStore(engine::Log& log) : log_(log) {}

QuestionStore::~QuestionStore() {
    CloseAnchor();
}

void QuestionStore::Open(const std::filesystem::path& path) {
    CloseAnchor();
    path_ = path;
    std::error_code error;
    usable_ = std::filesystem::is_regular_file(path, error);
    if (!usable_) {
        log_.Error("ERROR: the file DB named " + path.string() + " doesn't exist");
        return;
    }
    // The anchor runs no statement of the game's; it only holds the file, its schema and the log's shared
    // memory open between cycles. Failing to make it costs speed, not correctness: the cycles then open
    // the file themselves and report its faults as before.
    if (sqlite3_open_v2(path.c_str(), &anchor_, kOpenFlags, nullptr) != SQLITE_OK) {
        CloseAnchor();
        return;
    }
    sqlite3_exec(anchor_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
}

std::optional<std::string> QuestionStore::Unfit(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    std::optional<std::string> problem;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT * FROM quiz LIMIT 0", -1, &statement, nullptr) != SQLITE_OK) {
        problem = db != nullptr ? sqlite3_errmsg(db) : "it cannot be opened";
    } else if (const int columns = sqlite3_column_count(statement); columns != 6) {
        problem = "the table quiz has " + std::to_string(columns) + " columns, not 6";
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return problem;
}

void QuestionStore::CloseAnchor() {
    sqlite3_close(anchor_);
    anchor_ = nullptr;
}

void QuestionStore::ExecuteStatement(const std::string& sql) {
    if (!usable_) {
        log_.Error(kUnusableStore);
        return;
    }
    Connection connection(path_, connectionOpen_);
    connection.Prepare(sql);
    int step;
    while ((step = sqlite3_step(connection.statement)) == SQLITE_ROW) {
    }
    if (step != SQLITE_DONE) {
        throw StoreError("Could not execute SQL statement.");
    }
    connection.Finalize();
}

QueryResult QuestionStore::ExecuteQuery(const std::string& sql) {
    QueryResult result;
    if (!usable_) {
        log_.Error(kUnusableStore);
        return result;
    }
    Connection connection(path_, connectionOpen_);
    connection.Prepare(sql);
    const int columnCount = sqlite3_column_count(connection.statement);
    for (int c = 0; c < columnCount; ++c) {
        result.columns.emplace_back(sqlite3_column_name(connection.statement, c));
    }
    // Reading stops at the first step that yields no row; the rows read so far are the answer.
    while (sqlite3_step(connection.statement) == SQLITE_ROW) {
        auto& row = result.rows.emplace_back();
        row.reserve(static_cast<size_t>(columnCount));
        for (int c = 0; c < columnCount; ++c) {
            row.push_back(ReadCell(connection.statement, c));
        }
    }
    connection.Finalize();
    return result;
}

}  // namespace tallyra
