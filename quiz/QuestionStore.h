#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "quiz/QueryResult.h"

namespace engine {
class Log;
}

namespace tallyra {

// A failure inside one execute call; it ends the operation that called it.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The quiz's SQLite store. It keeps no connection between calls: every execute opens the working copy,
// prepares the one statement, steps it to the end, finalizes it and closes the file again.
//
// Every statement comes from the question bank or from the game's own literals; nothing a player types
// ever reaches it.
class QuestionStore {
public:
    explicit QuestionStore(engine::Log& log);

    // Binds the store to the working copy. A missing file logs an error and leaves the store unusable:
    // every later execute only logs and returns.
    void Open(const std::filesystem::path& path);

    bool Usable() const { return usable_; }

    // Runs one statement that returns no rows. Throws StoreError.
    void ExecuteStatement(const std::string& sql);

    // Runs one query and returns its rows; an unusable store returns no rows. Throws StoreError.
    QueryResult ExecuteQuery(const std::string& sql);

private:
    struct Connection;

    engine::Log& log_;
    std::filesystem::path path_;
    bool usable_ = false;
    bool connectionOpen_ = false;
};

}  // namespace tallyra
