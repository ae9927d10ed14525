#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/Limiter.h"
#include "server/PictureCache.h"
#include "server/Secrets.h"
#include "server/Storage.h"

namespace server {

class HttpService;

// The social network: accounts, logins that grant read permissions and hand out access tokens, the graph
// (profile, e-mail, square pictures), friends, shared links and logout.
class SocialService {
public:
    struct Options {
        std::int64_t tokenLifetimeSeconds = 60LL * 24 * 3600;
        // Within the window: failed logins per account and per address, logins that succeed per account and
        // per address, and sign-ups (every attempt, taken e-mails included) per address.
        int failuresPerAccount = 5;
        int failuresPerAddress = 20;
        int loginsPerAccount = 20;
        int loginsPerAddress = 200;
        int signUpsPerAddress = 30;
        std::chrono::seconds window{15 * 60};
        // Live access tokens a user keeps; a login past this revokes the oldest.
        int tokensPerUser = 10;
        int sharesPerUserPerDay = 50;
        int activationsPerAddressPerMinute = 120;
        // Bytes of answered pictures kept for the next caller.
        std::size_t pictureCacheBytes = 32 * 1024 * 1024;
    };

    // What a valid access token stands for.
    struct TokenInfo {
        std::int64_t userId = 0;
        std::set<std::string> permissions;
        std::int64_t expiresAt = 0;
    };

    struct Login {
        std::int64_t userId = 0;
        std::string accessToken;
        std::int64_t expiresAt = 0;
        std::vector<std::string> granted;
        std::vector<std::string> declined;
    };

    static constexpr std::size_t kMaxNameBytes = 64;
    static constexpr std::size_t kMaxEmailBytes = 254;
    static constexpr std::size_t kMinPasswordBytes = 8;
    static constexpr std::size_t kMaxPasswordBytes = 1024;
    static constexpr std::size_t kMaxPictureBytes = 1024 * 1024;
    static constexpr std::size_t kMaxUrlBytes = 2048;

    SocialService(Storage& storage, Secrets& secrets, Options options);

    void RegisterRoutes(HttpService& http);

    // Each throws HttpError for what the caller got wrong.
    std::int64_t CreateAccount(const std::string& name, const std::string& email, const std::string& password,
                               const std::string& address);
    Login LogIn(const std::string& email, const std::string& password,
                const std::vector<std::string>& permissions, const std::string& address);
    // The token's user and permissions, or nothing for an unknown, revoked or expired token.
    std::optional<TokenInfo> CheckToken(const std::string& token);
    // Ends the token's session and every backend ticket made with it.
    void LogOut(const std::string& token);
    // Makes two users friends at once (the operator's `friends add`); users by id or e-mail.
    void AddFriends(const std::string& a, const std::string& b);
    std::vector<std::int64_t> FriendIds(std::int64_t userId);

    // A user's id from "12" or "someone@example.com"; nothing when there is no such user.
    std::optional<std::int64_t> FindUser(const std::string& idOrEmail);

private:
    TokenInfo Authorize(const std::string& token);
    void RegisterGraphRoutes(HttpService& http);
    PictureCache::Png PicturePng(std::int64_t userId, int side);

    Storage& storage_;
    Secrets& secrets_;
    Options options_;
    Limiter accountFailures_;
    Limiter addressFailures_;
    Limiter accountLogins_;
    Limiter addressLogins_;
    Limiter signUps_;
    Limiter activations_;
    PictureCache pictures_;
    // For warnings about what a peer did (set when the routes are registered).
    const HttpService* http_ = nullptr;
};

}  // namespace server
