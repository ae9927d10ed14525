#pragma once

#include <functional>
#include <string>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "sdk/backend/BackendTypes.h"
#include "sdk/http/HttpWorker.h"

namespace sdk::backend {

// The game backend's client: login with the social access token, display name, statistics, global and
// friends leaderboard pages, the player's own rank. Success and error actions run on the main thread; a call
// that needs the login and comes before it answers the error action with "NotLoggedIn" and sends nothing.
//
// A session ticket lives a while on the server (a day by default). A call refused because its ticket has
// expired logs in again with the social token of the last login and is sent once more with the new ticket;
// only when that fails too does its error action run, with the first refusal.
class BackendClient {
public:
    template <class T>
    using Success = std::function<void(const T&)>;
    using Error = std::function<void(const BackendError&)>;

    BackendClient(engine::MainThreadQueue& queue, engine::Log& log, http::Endpoint endpoint);

    void SetTitleId(std::string titleId) { titleId_ = std::move(titleId); }
    const std::string& TitleId() const { return titleId_; }
    bool IsLoggedIn() const { return !ticket_.empty(); }
    const std::string& PlayerId() const { return playerId_; }

    void LoginWithSocialToken(const LoginWithSocialTokenRequest& request, Success<LoginResult> onSuccess,
                              Error onError);
    void UpdateDisplayName(const UpdateDisplayNameRequest& request,
                           Success<UpdateDisplayNameResult> onSuccess, Error onError);
    void UpdateStatistics(const UpdateStatisticsRequest& request, Success<UpdateStatisticsResult> onSuccess,
                          Error onError);
    void GetLeaderboard(const GetLeaderboardRequest& request, Success<LeaderboardResult> onSuccess,
                        Error onError);
    void GetFriendsLeaderboard(const GetFriendsLeaderboardRequest& request,
                               Success<LeaderboardResult> onSuccess, Error onError);
    // The player's own position and value on the global board and on the friends board.
    void GetPlayerRank(const GetPlayerRankRequest& request, Success<PlayerRankResult> onSuccess,
                       Error onError);
    // Forgets the session ticket.
    void LogOut();

private:
    // Posts JSON with the ticket; `onOk` reads a good answer's body. A `renewable` call refused for its
    // ticket renews it and is sent again.
    void Call(const std::string& path, const std::string& body, std::function<void(const std::string&)> onOk,
              Error onError, bool renewable = true);
    // The ticket `refused` was sent with has expired: a new one (unless another call got it already), then
    // the call once more.
    void RenewThenCall(const std::string& refused, const std::string& path, const std::string& body,
                       std::function<void(const std::string&)> onOk, Error onError,
                       const BackendError& refusal);
    bool RequireLogin(const Error& onError);

    engine::Log& log_;
    http::HttpWorker worker_;
    std::string titleId_;
    std::string ticket_;
    std::string playerId_;
    // What the last good login was made with, to renew its ticket: held in memory only, while logged in.
    std::string loginTitleId_;
    std::string loginToken_;
};

}  // namespace sdk::backend
