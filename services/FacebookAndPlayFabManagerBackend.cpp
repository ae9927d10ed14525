// The account manager's game-backend side: login with the social token, display name, the statistic and
// its leaderboards.

#include "engine/App.h"
#include "engine/ComponentRef.h"
#include "engine/Log.h"
#include "sdk/backend/BackendClient.h"
#include "sdk/social/Social.h"
#include "services/FacebookAndPlayFabManager.h"

namespace tallyra {

using sdk::backend::BackendError;

namespace {

// A failure handler that outlives nothing: it reaches the manager only while the manager is there.
std::function<void(const BackendError&)> ErrorTo(
    engine::ComponentRef<FacebookAndPlayFabManager> self,
    void (FacebookAndPlayFabManager::*handler)(const BackendError*)) {
    // The refs and the member pointer are captured by copy, since the answer comes after the
    // caller has returned. The handler gets the address of the client's error object, so it must
    // read it during the call and not keep it.
    return [self, handler](const BackendError& error) {
        if (self) {
            ((*self).*handler)(&error);
        }
    };
}

}  // namespace

void FacebookAndPlayFabManager::LogOnPlayFab() {
    // Once a login has succeeded, further calls end here. LogOutFacebook clears the flag, which is
    // what lets a later login through again.
    if (IsLoggedOnPlayFab) {
        return;
    }
    sdk::backend::LoginWithSocialTokenRequest request;
    request.titleId = Backend().TitleId();
    // Without a current token the request still goes out, with accessToken left as the request
    // type sets it.
    if (const auto& token = Social().CurrentAccessToken()) {
        request.accessToken = token->tokenString;
    }
    request.createAccount = true;
    engine::ComponentRef<FacebookAndPlayFabManager> self(*this);
    Backend().LoginWithSocialToken(
        request,
        [self](const sdk::backend::LoginResult& result) {
            if (self) {
                self->PlayFabLoginSuccessCallback(result);
            }
        },
        ErrorTo(self, &FacebookAndPlayFabManager::PlayFabErrorCallback));
}

void FacebookAndPlayFabManager::PlayFabLoginSuccessCallback(const sdk::backend::LoginResult& result) {
    GetApp().GetLog().Info("Tallyra.LogOnPlayFab => Success!");
    // The flag has to be set before UpdatePlayFabDisplayUserName runs below, because that method
    // logs an error and gives up while it is false.
    IsLoggedOnPlayFab = true;
    PlayFabUserId = result.playerId;
    engine::ComponentRef<FacebookAndPlayFabManager> self(*this);
    // The id "me" passes the check in Graph only together with About::Own. No error action is
    // given: a failed picture is still logged by ValidateResult, and the login stands without it.
    UserPicture(
        About::Own, "me", PictureWidth, PictureHeight,
        [self](const sdk::social::GraphResult& picture) {
            if (self) {
                self->OwnPictureArrived(picture);
            }
        },
        nullptr);
    // This does not wait for the picture. The id it sends is already there after a fresh login, as
    // AskForLogin stores FacebookUserId before SetLoggedInfo starts the backend login.
    UpdatePlayFabDisplayUserName();
}

void FacebookAndPlayFabManager::UpdatePlayFabDisplayUserName() {
    if (!IsLoggedOnPlayFab) {
        GetApp().GetLog().Error("Tallyra.UpdatePlayFabDisplayUserName => Not logged on PlayFab!");
        return;
    }
    // Every player's display name is their social id: the leaderboard looks names and pictures up by it.
    Backend().UpdateDisplayName({FacebookUserId}, nullptr,
                                ErrorTo(engine::ComponentRef<FacebookAndPlayFabManager>(*this),
                                        &FacebookAndPlayFabManager::PlayFabErrorCallback));
}

void FacebookAndPlayFabManager::UpdateStat(const std::string& statisticName, std::int32_t value,
                                           StatAction success) {
    // A call refused here logs an error and returns without running success, so callers must not
    // count on being called back before the login is done.
    if (!IsLoggedOnPlayFab) {
        GetApp().GetLog().Error("Tallyra.UpdateStat => Not logged on PlayFab!");
        return;
    }
    sdk::backend::UpdateStatisticsRequest request;
    request.statistics.push_back({statisticName, value});
    engine::ComponentRef<FacebookAndPlayFabManager> self(*this);
    // The name and value are copied into the handler for the log line, which is written after this
    // method has returned. If the manager is gone by then, success is not called either.
    Backend().UpdateStatistics(
        request,
        [self, success, statisticName, value](const sdk::backend::UpdateStatisticsResult& result) {
            if (!self) {
                return;
            }
            if (success) {
                success(result);
            }
            self->GetApp().GetLog().Info("Tallyra.UpdateStat => Success! (Statistic '" + statisticName +
                                         "', value " + std::to_string(value) + ")");
        },
        ErrorTo(self, &FacebookAndPlayFabManager::PlayFabErrorCallback));
}

void FacebookAndPlayFabManager::GetLeaderboard(const std::string& statisticName, bool friendsOnly,
                                               int maxResultsCount, LeaderboardAction success,
                                               int startPosition) {
    if (!IsLoggedOnPlayFab) {
        GetApp().GetLog().Error("Tallyra.GetLeaderboard => Not logged on PlayFab!");
        return;
    }
    engine::ComponentRef<FacebookAndPlayFabManager> self(*this);
    // One success handler serves both kinds of request, so friendsOnly is captured just to name
    // the kind in the log.
    auto done = [self, success, statisticName, friendsOnly](const sdk::backend::LeaderboardResult& result) {
        if (!self) {
            return;
        }
        if (success) {
            success(result);
        }
        // The count is what came back, not what was asked for: with maxResultsCount 10 and three
        // entries in the answer, the line ends in "3 items found".
        self->GetApp().GetLog().Info("Tallyra.GetLeaderboard => Success! (Statistic '" + statisticName +
                                     "', " + (friendsOnly ? "Friends" : "Global") + ", " +
                                     std::to_string(result.leaderboard.size()) + " items found)");
    };
    auto failed = ErrorTo(self, &FacebookAndPlayFabManager::PlayFabErrorCallback);
    if (friendsOnly) {
        sdk::backend::GetFriendsLeaderboardRequest request;
        request.statisticName = statisticName;
        request.maxResultsCount = maxResultsCount;
        request.includeSocialFriends = true;
        request.startPosition = startPosition;
        Backend().GetFriendsLeaderboard(request, done, failed);
    } else {
        sdk::backend::GetLeaderboardRequest request;
        request.statisticName = statisticName;
        request.maxResultsCount = maxResultsCount;
        request.startPosition = startPosition;
        Backend().GetLeaderboard(request, done, failed);
    }
}

void FacebookAndPlayFabManager::GetPlayerRank(const std::string& statisticName, RankAction success) {
    if (!IsLoggedOnPlayFab) {
        GetApp().GetLog().Error("Tallyra.GetPlayerRank => Not logged on PlayFab!");
        return;
    }
    engine::ComponentRef<FacebookAndPlayFabManager> self(*this);
    // The request is filled by position, so a change to the order of its members would change what
    // is sent here without any change to this call.
    Backend().GetPlayerRank(
        {statisticName, true},
        [self, success](const sdk::backend::PlayerRankResult& result) {
            if (self && success) {
                success(result);
            }
        },
        ErrorTo(self, &FacebookAndPlayFabManager::PlayFabErrorCallback));
}

void FacebookAndPlayFabManager::PlayFabErrorCallback(const BackendError* error) {
    // With no error object or no message, a fixed line is logged and the details are not looked
    // at. The null test must stay first, as the second test reads through the pointer.
    if (error == nullptr || error->errorMessage.empty()) {
        GetApp().GetLog().Error("Tallyra.PlayFabErrorCallback => [No error message from PlayFab]");
        return;
    }
    std::string text = "Tallyra.PlayFabErrorCallback => " + error->errorMessage + "\r\n";
    // Each key gets a line of its own, with its texts joined by bars: the key "Name" with the
    // texts "too long" and "taken" gives "Name => too long | taken".
    for (const auto& [key, texts] : error->errorDetails) {
        text += key + " => ";
        for (std::size_t i = 0; i < texts.size(); ++i) {
            text += (i == 0 ? "" : " | ") + texts[i];
        }
        text += "\r\n";
    }
    // The whole text goes out in one log call, so other entries cannot land between its lines.
    GetApp().GetLog().Error(text);
}

}  // namespace tallyra
