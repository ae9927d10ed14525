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
// valid social access token and goes into a record under "users" (users/KEY, the only records the game
// writes), which belongs to the user who first wrote it: only they change it or read it back. What a user
// keeps is bounded in bytes.
class HostedDatabaseService {
public:
    struct Options {
        // Bytes of paths and values one user may keep.
        std::int64_t bytesPerUser = 256 * 1024;
    };

    static constexpr std::size_t kMaxKeyBytes = 128;
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxNodesPerRead = 1000;

    HostedDatabaseService(Storage& storage, SocialService& social, Options options);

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
    Options options_;
};

}  // namespace server
