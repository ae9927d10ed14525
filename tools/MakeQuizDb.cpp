// Makes the packaged quiz.db from data/schema.sql: MakeQuizDb SCHEMA OUTPUT
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Runs the schema into OUTPUT with ".part" added, so quiz.db is built as quiz.db.part, and renames
// it only once every statement has succeeded. A failed run thus leaves an earlier OUTPUT
// untouched. A leftover part file is removed first, as its tables could clash with the schema's.
// The database is closed before the rename.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SCHEMA OUTPUT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream schema;
    schema << in.rdbuf();
    const std::string temporary = std::string(argv[2]) + ".part";
    std::filesystem::remove(temporary);
    sqlite3* db = nullptr;
    if (sqlite3_open(temporary.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "cannot create %s\n", temporary.c_str());
        return 1;
    }
    char* message = nullptr;
    const std::string sql = schema.str();
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "schema failed: %s\n", message);
        sqlite3_free(message);
        sqlite3_close(db);
        return 1;
    }
    sqlite3_close(db);
    std::filesystem::rename(temporary, argv[2]);
    return 0;
}
