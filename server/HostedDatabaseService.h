#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/SocialService.h"
#include "server/Storage.h"

namespace server {

class HttpService;

// The hosted realtime database: a JSON tree addressed by slash-separated keys. A client sets raw JSON at
// a path (a child under a push key it made); the value replaces whatever was there. Every write needs a
// valid social access token; records under "users" are read back only by the user who wrote them.
class HostedDatabaseService {
public:
    static constexpr std::size_t kMaxKeyBytes = 128;
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxNodesPerRead = 1000;

    HostedDatabaseService(Storage& storage, SocialService& social);

    void RegisterRoutes(HttpService& http);

    // Throws HttpError for a bad path or value.
    void Set(const std::string& path, const std::string& rawJson, std::int64_t writer);
    // The value at the path as the reader may see it (null when nothing is there).
    std::string Get(const std::string& path, std::int64_t reader);

    // The keys of a path, or nothing when a key is empty, too long, or holds anything but letters, digits,
    // '-' and '_' (push keys use exactly those).
    static std::optional<std::vector<std::string>> SplitPath(const std::string& path);

private:
    Storage& storage_;
    SocialService& social_;
};

}  // namespace server
