#pragma once

#include <functional>
#include <string>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "sdk/database/DatabaseReference.h"
#include "sdk/database/PushKeyGenerator.h"
#include "sdk/http/HttpWorker.h"

namespace sdk::database {

enum class DependencyStatus { Available, Unavailable };

// The hosted realtime database's client: the root, children, push keys, raw JSON writes. Writes carry
// the social access token that `tokenSource` gives at the moment of the write (the server stores nothing
// without one). Actions run on the main thread.
class Database {
public:
    Database(engine::MainThreadQueue& queue, engine::Log& log, http::Endpoint endpoint,
             std::function<std::string()> tokenSource);

    // Answers on the main thread whether the database can be used (the server answers).
    void CheckAndFixDependencies(std::function<void(DependencyStatus)> done);
    DatabaseReference RootReference() { return DatabaseReference(*this, ""); }
    std::string NewPushKey() { return keys_.Next(); }

private:
    friend class DatabaseReference;
    void Set(const std::string& path, const std::string& json, DatabaseReference::Done done);
    void Get(const std::string& path,
             std::function<void(const std::optional<std::string>&, const std::string&)> done);

    engine::Log& log_;
    http::HttpWorker worker_;
    std::function<std::string()> tokenSource_;
    PushKeyGenerator keys_;
};

}  // namespace sdk::database
