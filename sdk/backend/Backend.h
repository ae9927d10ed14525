#pragma once

#include <functional>
#include <string>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "sdk/backend/BackendTypes.h"
#include "sdk/http/HttpWorker.h"

namespace sdk::backend {

// The game backend's client: login with the social access token, display name, statistics, global and
// friends leaderboard pages, the player's own rank. Success and error actions run on the main thread; a call that needs the
// login and comes before it answers the error action with "NotLoggedIn" and sends nothing.
class Backend {
public:
    template <class T>
    using Success = std::function<void(const T&)>;
    using Error = std::function<void(const BackendError&)>;

    Backend(engine::MainThreadQueue& queue, engine::Log& log, http::Endpoint endpoint);

    void SetTitleId(std::string titleId) { titleId_ = std::move(titleId); }
    const std::string& TitleId() const { return titleId_; }
    bool IsLoggedIn() const { return !ticket_.empty(); }
    const std::string& PlayerId() const { return playerId_; }

    void LoginWithSocialToken(const LoginWithSocialTokenRequest& request, Success<LoginResult> onSuccess, Error onError);
    void UpdateDisplayName(const UpdateDisplayNameRequest& request, Success<UpdateDisplayNameResult> onSuccess,
                           Error onError);
    void UpdateStatistics(const UpdateStatisticsRequest& request, Success<UpdateStatisticsResult> onSuccess,
                          Error onError);
    void GetLeaderboard(const GetLeaderboardRequest& request, Success<LeaderboardResult> onSuccess, Error onError);
    void GetFriendsLeaderboard(const GetFriendsLeaderboardRequest& request, Success<LeaderboardResult> onSuccess,
                               Error onError);
    // The player's own position and value on the global board and on the friends board.
    void GetPlayerRank(const GetPlayerRankRequest& request, Success<PlayerRankResult> onSuccess, Error onError);
    // Forgets the session ticket.
    void LogOut();

private:
    // Posts JSON with the ticket; `onOk` reads a good answer's body.
    void Call(const std::string& path, const std::string& body, std::function<void(const std::string&)> onOk,
              Error onError);
    bool RequireLogin(const Error& onError);

    engine::Log& log_;
    http::HttpWorker worker_;
    std::string titleId_;
    std::string ticket_;
    std::string playerId_;
};

}  // namespace sdk::backend
