/*
 * Turns the whole content of a server's store into one string, so that tests can compare the store
 * at different moments. Each table gives a "[name]" line and then one line per row, with "|" after
 * every value. The overload taking a ServerProcess picks the SQLite or the PostgreSQL reader. A
 * store that cannot be opened gives a message in place of the rows.
 */
#pragma once

#include <libpq-fe.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "support/ServerProcess.h"

namespace tallyra::test {

// Every row of every table of the server's store as text, read through a read-only connection beside the
// running server (WAL lets it read while the server writes).
inline std::string StoreSnapshot(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    std::string text;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it still has to be
        // closed.
        sqlite3_close(db);
        return "cannot open " + file.string();
    }
    sqlite3_stmt* tables = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name", -1, &tables,
                       nullptr);
    while (sqlite3_step(tables) == SQLITE_ROW) {
        std::string table = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
        text += "[" + table + "]\n";
        sqlite3_stmt* rows = nullptr;
        std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY 1, 2";
        // A table with a single column has no second one to sort by, so preparing fails and the
        // sort falls back to the first.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &rows, nullptr) != SQLITE_OK) {
            sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\" ORDER BY 1").c_str(), -1, &rows,
                               nullptr);
        }
        while (rows && sqlite3_step(rows) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(rows); ++c) {
                // A NULL and an empty value both come back as a null pointer with length 0, so 1,
                // NULL, "a" is written as "1||a|".
                const auto* value = sqlite3_column_blob(rows, c);
                text +=
                    std::string(static_cast<const char*>(value ? value : ""), sqlite3_column_bytes(rows, c)) +
                    "|";
            }
            text += "\n";
        }
        sqlite3_finalize(rows);
    }
    // Statements are finalized before the close, since sqlite3_close refuses while one is open.
    sqlite3_finalize(tables);
    sqlite3_close(db);
    return text;
}

}  // namespace tallyra::test

namespace tallyra::test {

// The same for a PostgreSQL store, through a connection of its own beside the running server.
inline std::string PostgresSnapshot(const std::string& url) {
    PGconn* conn = PQconnectdb(url.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        // Copied first, because PQfinish frees the message.
        const std::string why = PQerrorMessage(conn);
        PQfinish(conn);
        return "cannot connect to " + url + ": " + why;
    }
    std::string text;
    PGresult* tables = PQexec(conn, "SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY 1");
    for (int t = 0; t < PQntuples(tables); ++t) {
        const std::string table = PQgetvalue(tables, t, 0);
        text += "[" + table + "]\n";
        PGresult* rows = PQexec(conn, ("SELECT * FROM \"" + table + "\" ORDER BY 1, 2").c_str());
        if (PQresultStatus(rows) != PGRES_TUPLES_OK) {
            // A failed result is still owned here and must be cleared before the pointer is
            // reused.
            PQclear(rows);
            rows = PQexec(conn, ("SELECT * FROM \"" + table + "\" ORDER BY 1").c_str());
        }
        for (int r = 0; r < PQntuples(rows); ++r) {
            for (int c = 0; c < PQnfields(rows); ++c) {
                // A NULL has length 0 and reads like an empty string, as in the SQLite snapshot.
                text += std::string(PQgetvalue(rows, r, c), PQgetlength(rows, r, c)) + "|";
            }
            text += "\n";
        }
        PQclear(rows);
    }
    PQclear(tables);
    PQfinish(conn);
    return text;
}

// Every row of the server's store, whichever its engine.
inline std::string StoreSnapshot(const ServerProcess& server) {
    // An empty store URL means the server keeps its store in a SQLite file.
    return server.StoreUrl().empty() ? StoreSnapshot(server.StoreFile())
                                     : PostgresSnapshot(server.StoreUrl());
}

}  // namespace tallyra::test
