#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/Boards.h"
#include "server/QuizScores.h"
#include "server/RedisClient.h"
#include "server/Secrets.h"
#include "server/SocialService.h"
#include "server/Storage.h"

namespace server {

class HttpService;

// The game backend: players of a title, logged in with a social access token; display names; statistics
// that keep each player's best value; global and friends leaderboard pages.
class BackendService {
public:
    struct Options {
        std::int64_t ticketLifetimeSeconds = 24 * 3600;
        // Statistic values outside what one quiz can give are refused.
        ScoreRange values = kQuizScores;
        // Distinct statistic names one title may hold.
        int statisticNamesPerTitle = 100;
        // Where the global boards are kept when several processes serve one store; null: in this
        // process's memory.
        std::shared_ptr<RedisClient> redis;
    };

    // The logged-in caller of a request.
    struct Player {
        std::int64_t row = 0;
        std::string playerId;
        std::string titleId;
        std::int64_t socialUserId = 0;
    };

    struct LoginResult {
        std::string playerId;
        std::string sessionTicket;
        std::int64_t expiresAt = 0;
        bool newlyCreated = false;
    };

    struct Entry {
        std::string playerId;
        std::int64_t socialUserId = 0;
        std::string displayName;
        int position = 0;
        std::int32_t value = 0;
    };

    // The caller's place on the global board and on the friends board; nothing where the caller holds no
    // value.
    struct OwnRank {
        std::optional<Boards::Rank> global;
        std::optional<Boards::Rank> friends;
    };

    static constexpr std::size_t kMaxTitleIdBytes = 64;
    static constexpr std::size_t kMaxDisplayNameBytes = 64;
    static constexpr std::size_t kMaxStatisticNameBytes = 64;
    static constexpr std::size_t kMaxStatisticsPerUpdate = 25;
    static constexpr int kMaxResultsCount = 100;
    static constexpr int kMaxStartPosition = 10'000'000;

    BackendService(Storage& storage, Secrets& secrets, SocialService& social, Options options);

    void RegisterRoutes(HttpService& http);
    // Reads every board from the store into memory; before the first request.
    void LoadBoards();

    // The handlers' own work, each throwing HttpError for what the caller got wrong.
    // The ticket lives no longer than the social token it was made with: logging that token out ends it.
    LoginResult LogIn(const std::string& titleId, const std::string& accessToken, bool createAccount);
    Player Authorize(const std::string& sessionTicket);
    // A display name is the player's own social id: any other answers 403 and changes nothing.
    void SetDisplayName(const Player& player, const std::string& displayName);
    void UpdateStatistics(const Player& player,
                          const std::vector<std::pair<std::string, std::int32_t>>& values);
    std::vector<Entry> Leaderboard(const std::string& titleId, const std::string& statisticName,
                                   int startPosition, int maxResultsCount);
    OwnRank Rank(const Player& player, const std::string& statisticName, bool includeSocialFriends);
    std::vector<Entry> FriendsLeaderboard(const Player& player, const std::string& statisticName,
                                          int startPosition, int maxResultsCount, bool includeSocialFriends);

private:
    Storage& storage_;
    Secrets& secrets_;
    SocialService& social_;
    Options options_;
    // The global boards, in memory or in Redis; friends boards are read from the store (one lookup per
    // friend).
    std::unique_ptr<Boards> boards_;
};

}  // namespace server
