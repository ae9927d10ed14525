#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sdk::backend {

// A backend refusal: the HTTP status (0 when the server was not reached), the server's code and message,
// and details (a field to its texts, in the server's order).
struct BackendError {
    int httpCode = 0;
    std::string error;
    std::string errorMessage;
    std::vector<std::pair<std::string, std::vector<std::string>>> errorDetails;
};

struct LoginWithSocialTokenRequest {
    // Empty: the title id set on the client.
    std::string titleId;
    std::string accessToken;
    bool createAccount = false;
};

struct LoginResult {
    std::string playerId;
    bool newlyCreated = false;
};

struct UpdateDisplayNameRequest {
    std::string displayName;
};

struct UpdateDisplayNameResult {
    std::string displayName;
};

struct StatisticUpdate {
    std::string statisticName;
    std::int32_t value = 0;
};

struct UpdateStatisticsRequest {
    std::vector<StatisticUpdate> statistics;
};

struct UpdateStatisticsResult {};

struct GetLeaderboardRequest {
    std::string statisticName;
    int startPosition = 0;
    int maxResultsCount = 10;
};

struct GetFriendsLeaderboardRequest {
    std::string statisticName;
    int startPosition = 0;
    int maxResultsCount = 10;
    bool includeSocialFriends = true;
};

struct LeaderboardEntry {
    std::string displayName;
    std::string playerId;
    // The player's social-network id, as the server knows it (the row's name and picture are looked up by
    // it).
    std::string socialUserId;
    // 0-based place on the whole board (or on the friends board).
    int position = 0;
    std::int32_t statValue = 0;
};

struct LeaderboardResult {
    std::vector<LeaderboardEntry> leaderboard;
};

struct GetPlayerRankRequest {
    std::string statisticName;
    bool includeSocialFriends = true;
};

// The logged-in player's own place on a board.
struct PlayerRank {
    // 0-based, as a page's entries.
    int position = 0;
    std::int32_t statValue = 0;
};

// Empty where the player holds no value for the statistic.
struct PlayerRankResult {
    std::optional<PlayerRank> leaderboard;
    std::optional<PlayerRank> friendsLeaderboard;
};

}  // namespace sdk::backend
