#pragma once

#include <functional>
#include <optional>
#include <string>

namespace sdk::database {

class Database;

// A place in the hosted database: the root or a path of keys below it. Cheap to copy; it belongs to the
// Database that made it and must not outlive it.
class DatabaseReference {
public:
    // Empty when the write was stored; otherwise why not.
    using Done = std::function<void(const std::optional<std::string>& error)>;

    DatabaseReference Child(const std::string& path) const;
    // A child under a new push key.
    DatabaseReference Push() const;
    // The last key of the path; empty at the root.
    std::string Key() const;
    const std::string& Path() const { return path_; }

    // Replaces the value at this place with the JSON text (not checked here; the server refuses what is
    // not JSON). `done` may be empty.
    void SetRawJsonValue(const std::string& json, Done done = nullptr) const;
    // The JSON text at this place ("null" when empty), or an error.
    void GetRawJsonValue(
        std::function<void(const std::optional<std::string>& json, const std::string& error)> done) const;

private:
    friend class Database;
    DatabaseReference(Database& database, std::string path) : database_(&database), path_(std::move(path)) {}

    Database* database_;
    std::string path_;
};

}  // namespace sdk::database
