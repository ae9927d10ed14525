/*
 * Runs the Statement interface and transactions on a PostgreSQL connection through libpq,
 * reporting failures as StorageError with SQLite codes. A statement rewrites its '?' marks once,
 * collects bound values, and prepares and executes on its first Step. Connection() reopens a lost
 * connection and raises generation_, which tells statements to prepare again. While beginPending_
 * is set, BEGIN has not been sent: the next statement or Exec carries it along, and Commit or
 * Rollback just clears the flag.
 */
#include "server/PostgresDatabase.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "server/StorageError.h"

namespace server {

namespace {

// PostgreSQL's type oid for boolean (pg_type.dat), the one result type read differently from its text.
constexpr Oid kBoolOid = 16;

void IgnoreNotice(void*, const char*) {}

class PostgresStatement final : public Statement {
public:
    // Placeholders writes count_ while text_ is being initialised, and values_ and binary_ are
    // then sized from it.
    PostgresStatement(PostgresDatabase& db, std::string_view sql)
        : db_(db),
          text_(PostgresDatabase::Placeholders(sql, &count_)),
          name_(db.NextStatementName()),
          values_(count_),
          binary_(count_, 0) {}
    ~PostgresStatement() override { PQclear(result_); }

    using Statement::Bind;
    // Sent as decimal text; as no parameter types are given on prepare, the server infers them
    // from the query.
    Statement& Bind(int index, std::int64_t value) override {
        return Set(index, std::to_string(value), false);
    }
    Statement& Bind(int index, std::string_view text) override {
        // A text parameter ends at its first NUL byte on the wire: refuse one rather than store a cut value.
        if (text.find('\0') != std::string_view::npos) {
            throw StorageError("a text value holds a NUL byte", SQLITE_MISMATCH);
        }
        return Set(index, std::string(text), false);
    }
    Statement& BindBlob(int index, std::span<const std::uint8_t> bytes) override {
        return Set(index, std::string(bytes.begin(), bytes.end()), true);
    }
    // A missing value is sent as a null pointer, so the binary flag left from an earlier bind does
    // not matter.
    Statement& BindNull(int index) override {
        Slot(index).reset();
        return *this;
    }

    // The first call runs the query and holds its full result in memory; later calls only move to
    // the next row. Values bound after that take effect only once Reset has dropped the result.
    bool Step() override {
        if (result_ == nullptr) {
            Execute();
            row_ = 0;
        } else {
            ++row_;
        }
        return row_ < PQntuples(result_);
    }

    // Clears the bound values as well as the result, so each parameter must be bound again or it
    // is sent as NULL.
    void Reset() override {
        PQclear(result_);
        result_ = nullptr;
        row_ = 0;
        for (auto& value : values_) {
            value.reset();
        }
    }

    // Parses the column's text form. NULL arrives as an empty string and gives 0, and parsing
    // stops at the first character that is not part of an integer, so "12.5" gives 12.
    std::int64_t Int(int column) const override {
        const char* text = PQgetvalue(result_, row_, column);
        if (PQftype(result_, column) == kBoolOid) {
            return text[0] == 't' ? 1 : 0;
        }
        std::int64_t value = 0;
        std::from_chars(text, text + PQgetlength(result_, row_, column), value);
        return value;
    }
    std::string Text(int column) const override {
        return std::string(PQgetvalue(result_, row_, column), PQgetlength(result_, row_, column));
    }
    // NULL and an empty value both give an empty vector; IsNull tells them apart.
    std::vector<std::uint8_t> Blob(int column) const override {
        if (PQgetisnull(result_, row_, column)) {
            return {};
        }
        std::size_t length = 0;
        // The result is in text format, so bytea arrives escaped. The unescaped copy belongs to
        // libpq's allocator and is released with PQfreemem.
        unsigned char* bytes = PQunescapeBytea(
            reinterpret_cast<const unsigned char*>(PQgetvalue(result_, row_, column)), &length);
        if (bytes == nullptr) {
            throw StorageError("cannot read a bytea column", SQLITE_NOMEM);
        }
        std::vector<std::uint8_t> out(bytes, bytes + length);
        PQfreemem(bytes);
        return out;
    }
    bool IsNull(int column) const override { return PQgetisnull(result_, row_, column) != 0; }

private:
    // Indexes count from 1, as in SQLite. Set goes through here first, so its write to binary_ is
    // covered by the same range check.
    std::optional<std::string>& Slot(int index) {
        if (index < 1 || index > count_) {
            throw StorageError("bind index " + std::to_string(index) + " is out of range", SQLITE_RANGE);
        }
        return values_[index - 1];
    }

    Statement& Set(int index, std::string value, bool binary) {
        Slot(index) = std::move(value);
        binary_[index - 1] = binary ? 1 : 0;
        return *this;
    }

    void Execute() {
        // Has to come before the generation check, because it may reconnect and raise the
        // generation. Prepared statements live in the server session, so after a reconnect the
        // name is unknown until prepared again.
        PGconn* conn = db_.Connection();
        if (prepared_ != db_.Generation()) {
            PGresult* prepared = PQprepare(conn, name_.c_str(), text_.c_str(), 0, nullptr);
            if (PQresultStatus(prepared) != PGRES_COMMAND_OK) {
                db_.Fail(prepared, "prepare");
            }
            PQclear(prepared);
            prepared_ = db_.Generation();
        }
        std::vector<const char*> values(count_);
        std::vector<int> lengths(count_);
        for (int i = 0; i < count_; ++i) {
            // An empty string still has a non-null data pointer, so it is sent as an empty value
            // and not as NULL.
            values[i] = values_[i] ? values_[i]->data() : nullptr;
            lengths[i] = values_[i] ? static_cast<int>(values_[i]->size()) : 0;
        }
        result_ = db_.ExecPrepared(name_, count_, values.data(), lengths.data(), binary_.data());
        ExecStatusType status = PQresultStatus(result_);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            // Fail frees the result it is given, so result_ is cleared first; otherwise the
            // destructor would free it a second time.
            PGresult* failed = result_;
            result_ = nullptr;
            db_.Fail(failed, "step");
        }
        // PQcmdTuples gives an empty string for commands that report no row count, which atoi
        // turns into 0.
        db_.SetChanges(std::atoi(PQcmdTuples(result_)));
    }

    PostgresDatabase& db_;
    // Must stay declared before text_, values_ and binary_: members are initialised in declaration
    // order, and those three depend on it.
    int count_ = 0;
    std::string text_;
    std::string name_;
    // Parameters as sent: text, or raw bytes where binary_ says so; empty for NULL.
    std::vector<std::optional<std::string>> values_;
    // Kept as int because libpq takes parameter formats as an int array, 0 for text and 1 for
    // binary.
    std::vector<int> binary_;
    // The connection generation the statement was prepared on (-1: not yet).
    int prepared_ = -1;
    PGresult* result_ = nullptr;
    int row_ = 0;
};

}  // namespace

PostgresDatabase::PostgresDatabase(const std::string& conninfo) {
    conn_ = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) {
        // PQconnectdb returns null only when it cannot allocate the connection object; otherwise
        // the reason is read from it before PQfinish frees it. The destructor does not run when a
        // constructor throws, so it is closed here.
        std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
        PQfinish(conn_);
        conn_ = nullptr;
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
            message.pop_back();
        }
        throw StorageError("cannot connect to PostgreSQL: " + message, SQLITE_CANTOPEN);
    }
    Configure();
}

PostgresDatabase::~PostgresDatabase() {
    ForgetStatements();
    PQfinish(conn_);
}

// These settings belong to the session, so they are applied on the first connection and again
// after each reconnect.
void PostgresDatabase::Configure() {
    PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);
    // A request waits this long for a row or lock another holds, as SQLite's busy timeout, then answers 503.
    PGresult* result = PQexec(conn_, "SET lock_timeout = '5s'; SET client_encoding = 'UTF8'");
    if (PQresultStatus(result) != PGRES_COMMAND_OK) {
        Fail(result, "configure");
    }
    PQclear(result);
}

// PQstatus reads libpq's local state without asking the server, so a broken connection shows up
// here only after an earlier call has failed on it.
PGconn* PostgresDatabase::Connection() {
    if (PQstatus(conn_) != CONNECTION_OK) {
        PQreset(conn_);
        if (PQstatus(conn_) != CONNECTION_OK) {
            throw StorageError(std::string("the PostgreSQL connection is lost: ") + PQerrorMessage(conn_),
                               SQLITE_BUSY);
        }
        ++generation_;
        // Configure uses conn_ directly; going through Connection() would call back into this
        // function.
        Configure();
    }
    return conn_;
}

// Maps a SQLSTATE to the SQLite code callers understand. No state at all means the error did not
// come from the server, as when the connection drops, and counts as busy. The first two characters
// are the class: 23505, a duplicate key, gives SQLITE_CONSTRAINT through "23".
int PostgresDatabase::CodeOf(const char* sqlstate) {
    if (sqlstate == nullptr) {
        return SQLITE_BUSY;
    }
    const std::string_view state(sqlstate);
    if (state.starts_with("23")) {
        return SQLITE_CONSTRAINT;
    }
    // Serialisation failures, deadlocks, lock and statement timeouts, too many connections, a server
    // shutting down or starting, a broken connection: all pass, so the client is told to try again.
    for (std::string_view busy : {"40001", "40P01", "55P03", "57014", "53300", "57P01", "57P03"}) {
        if (state == busy) {
            return SQLITE_BUSY;
        }
    }
    return state.starts_with("08") ? SQLITE_BUSY : SQLITE_ERROR;
}

// Takes ownership of the result and does not return. The state and the message point into the
// result, so both are used or copied before PQclear; with a null result the connection's message
// is used and the code is SQLITE_BUSY.
void PostgresDatabase::Fail(PGresult* result, std::string_view what) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    int code = CodeOf(state);
    std::string message = result ? PQresultErrorMessage(result) : "";
    if (message.empty()) {
        message = PQerrorMessage(conn_);
    }
    PQclear(result);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    throw StorageError(std::string(what) + ": " + message, code);
}

// Only rewrites the text; a mistake in the SQL surfaces at the first Step, when the server
// prepares it.
std::unique_ptr<Statement> PostgresDatabase::Compile(std::string_view sql) {
    return std::make_unique<PostgresStatement>(*this, sql);
}

PGresult* PostgresDatabase::ExecText(const std::string& sql) {
    return PQexec(Connection(), sql.c_str());
}

// Runs a prepared statement, putting a pending BEGIN in front of it in one pipeline so that both
// cost a single round trip. The returned result may itself hold an error, which the caller has to
// check.
PGresult* PostgresDatabase::ExecPrepared(const std::string& name, int count, const char* const* values,
                                         const int* lengths, const int* binary) {
    PGconn* conn = Connection();
    if (!beginPending_) {
        return PQexecPrepared(conn, name.c_str(), count, values, lengths, binary, 0);
    }
    beginPending_ = false;
    if (PQenterPipelineMode(conn) != 1) {
        throw StorageError(std::string("cannot pipeline: ") + PQerrorMessage(conn), SQLITE_BUSY);
    }
    // Stops at the first send that fails; the read loop is then skipped, begin stays null and the
    // call ends in Fail.
    const bool sent = PQsendQueryParams(conn, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
                      PQsendQueryPrepared(conn, name.c_str(), count, values, lengths, binary, 0) == 1 &&
                      PQpipelineSync(conn) == 1;
    // BEGIN's result and the statement's, each followed by a null, then the sync; a lost connection ends it.
    PGresult* begin = nullptr;
    PGresult* statement = nullptr;
    while (sent) {
        PGresult* result = PQgetResult(conn);
        // A null marks the end of one command's results, not of the pipeline, so reading goes on
        // until the sync unless the connection is gone.
        if (result == nullptr) {
            if (PQstatus(conn) != CONNECTION_OK) {
                break;
            }
            continue;
        }
        if (PQresultStatus(result) == PGRES_PIPELINE_SYNC) {
            PQclear(result);
            break;
        }
        // The first result belongs to BEGIN and the second to the statement; a further one would
        // be freed.
        PGresult*& slot = begin == nullptr ? begin : statement;
        if (slot == nullptr) {
            slot = result;
        } else {
            PQclear(result);
        }
    }
    // libpq leaves pipeline mode only when no results are waiting, which is why the loop reads up
    // to the sync.
    PQexitPipelineMode(conn);
    // When BEGIN fails the server skips the statement, so its result is dropped and BEGIN's error
    // is the one reported.
    if (begin == nullptr || PQresultStatus(begin) != PGRES_COMMAND_OK) {
        PQclear(statement);
        Fail(begin, "begin");
    }
    PQclear(begin);
    if (statement == nullptr) {
        Fail(nullptr, "step");
    }
    return statement;
}

// With BEGIN still unsent the server has no transaction open, so clearing the flag is enough.
void PostgresDatabase::Rollback() {
    if (beginPending_) {
        beginPending_ = false;
        return;
    }
    Exec("ROLLBACK");
}

void PostgresDatabase::Exec(std::string_view sql) {
    std::string text(sql);
    if (beginPending_) {
        beginPending_ = false;
        // PQexec accepts several commands in one string and returns the last result, so the status
        // and changes_ below still describe the caller's command.
        text = "BEGIN; " + text;
    }
    PGresult* result = ExecText(text);
    ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        Fail(result, "exec");
    }
    changes_ = std::atoi(PQcmdTuples(result));
    PQclear(result);
}

void PostgresDatabase::Commit() {
    if (beginPending_) {
        // Nothing was sent: nothing to commit.
        beginPending_ = false;
        return;
    }
    PGresult* result = PQexec(Connection(), "COMMIT");
    if (PQresultStatus(result) != PGRES_COMMAND_OK) {
        Fail(result, "commit");
    }
    // COMMIT of a transaction that a failed statement aborted answers ROLLBACK, not an error.
    const bool rolledBack = std::strcmp(PQcmdStatus(result), "ROLLBACK") == 0;
    PQclear(result);
    // Reported as an error so that the caller does not take the lost writes for saved ones.
    if (rolledBack) {
        throw StorageError("the transaction was rolled back", SQLITE_ABORT);
    }
}

// Serialises work on one scope and key across sessions. The advisory lock is held until the
// transaction ends, so this needs an open transaction to protect what follows. The key is a 64-bit
// hash; two texts that collide merely wait for each other.
void PostgresDatabase::Lock(std::string_view scope, std::string_view key) {
    std::string both(scope);
    // The separator keeps pairs apart that would join to the same text, such as "ab" with "c" and
    // "a" with "bc".
    both += '\x1f';
    both += key;
    Prepare("SELECT pg_advisory_xact_lock(hashtextextended(?, 0))")->Bind(1, both).Run();
}

// Rewrites SQLite-style marks to PostgreSQL's: "a = ? AND b = ?" becomes "a = $1 AND b = $2". The
// count is the highest number used, not the number of marks, so "?1" used twice needs one value.
std::string PostgresDatabase::Placeholders(std::string_view sql, int* count) {
    std::string out;
    out.reserve(sql.size() + 8);
    int highest = 0;
    char quote = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        // Quoted text is copied unchanged, so a '?' in a literal is no parameter. A doubled quote
        // closes and at once reopens the quoted part, which gives the same result.
        if (quote != 0) {
            out += c;
            if (c == quote) {
                quote = 0;
            }
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
            continue;
        }
        if (c != '?') {
            out += c;
            continue;
        }
        std::size_t end = i + 1;
        while (end < sql.size() && sql[end] >= '0' && sql[end] <= '9') {
            ++end;
        }
        // A bare '?' takes the number after the highest so far, as in SQLite: "?3, ?" becomes "$3,
        // $4".
        int number = highest + 1;
        if (end > i + 1) {
            std::from_chars(sql.data() + i + 1, sql.data() + end, number);
        }
        highest = std::max(highest, number);
        out += "$" + std::to_string(number);
        // Leaves i on the last digit, since the loop's own increment moves past it.
        i = end - 1;
    }
    if (count != nullptr) {
        *count = highest;
    }
    return out;
}

}  // namespace server
