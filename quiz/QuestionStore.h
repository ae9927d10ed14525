#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "quiz/QueryResult.h"

namespace engine {
class Log;
}
struct sqlite3;

namespace tallyra {

// A failure inside one execute call; it ends the operation that called it.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs store calls; a store error ends them with an error line in `log` and false.
bool RunStore(engine::Log& log, const std::function<void()>& work);

// The quiz's SQLite store. Every execute opens its own connection to the working copy, prepares the one
// statement, steps it to the end, finalizes it and closes the connection again; no statement's state
// outlives its call.
//
// Every statement comes from the question bank or from the game's own literals; nothing a player types
// ever reaches it.
class QuestionStore {
public:
    explicit QuestionStore(engine::Log& log);
    ~QuestionStore();
    QuestionStore(const QuestionStore&) = delete;
    QuestionStore& operator=(const QuestionStore&) = delete;

    // Binds the store to the working copy. A missing file logs an error and leaves the store unusable:
    // every later execute only logs and returns.
    void Open(const std::filesystem::path& path);

    // Why the file at `path` cannot serve as the quiz's store (it is no database, or has no table quiz of
    // six columns), or nothing when it can. Reads the file and changes nothing in it.
    static std::optional<std::string> Unfit(const std::filesystem::path& path);

    bool Usable() const { return usable_; }

    // Runs one statement that returns no rows. Throws StoreError.
    void ExecuteStatement(const std::string& sql);

    // Runs one query and returns its rows; an unusable store returns no rows. Throws StoreError.
    QueryResult ExecuteQuery(const std::string& sql);

private:
    struct Connection;

    void CloseAnchor();

    engine::Log& log_;
    std::filesystem::path path_;
    bool usable_ = false;
    bool connectionOpen_ = false;
    sqlite3* anchor_ = nullptr;
};

}  // namespace tallyra
