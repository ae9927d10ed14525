#pragma once

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace server {

// A failure of the store (disk, connection, corruption, a constraint the caller did not expect).
class StorageError : public std::runtime_error {
public:
    StorageError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
    // The SQLite result code (SQLITE_CONSTRAINT, SQLITE_BUSY, ...); the PostgreSQL engine maps its SQLSTATEs
    // onto the same codes, so callers test one vocabulary whatever the engine.
    int Code() const { return code_; }

private:
    int code_;
};

// Thrown by Storage::Acquire on a thread that may not wait (see Storage::NoWaiting) when every connection is
// taken: the request is handed to a thread that may.
class StoreWouldWait : public std::runtime_error {
public:
    StoreWouldWait() : std::runtime_error("no store connection is free, and this thread may not wait") {}
};

}  // namespace server
