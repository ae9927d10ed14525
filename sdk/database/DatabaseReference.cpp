/*
 * Builds paths below the root by text alone and passes reads and writes at them to the Database;
 * making a reference sends nothing.
 */
#include "sdk/database/DatabaseReference.h"

#include "sdk/database/Database.h"

namespace sdk::database {

// Outer slashes go and inner ones stay: "/a/b/" below "rooms" gives "rooms/a/b", and below the
// root "a/b".
DatabaseReference DatabaseReference::Child(const std::string& path) const {
    std::string trimmed = path;
    while (!trimmed.empty() && trimmed.front() == '/') {
        trimmed.erase(trimmed.begin());
    }
    while (!trimmed.empty() && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    return DatabaseReference(*database_, path_.empty() ? trimmed : path_ + "/" + trimmed);
}

DatabaseReference DatabaseReference::Push() const {
    return Child(database_->NewPushKey());
}

// "rooms/a" gives "a"; a path without a slash is its own key.
std::string DatabaseReference::Key() const {
    auto slash = path_.rfind('/');
    return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

void DatabaseReference::SetRawJsonValue(const std::string& json, Done done) const {
    database_->Set(path_, json, std::move(done));
}

void DatabaseReference::GetRawJsonValue(
    std::function<void(const std::optional<std::string>& json, const std::string& error)> done) const {
    database_->Get(path_, std::move(done));
}

}  // namespace sdk::database
