/*
 * Turns each backend operation into a JSON post and its answer into a typed result. The public
 * methods check for a login where one is needed, build a body and hand it to Call, which sends it
 * through the worker with the current ticket and picks the success or the error path. A good login
 * stores the ticket together with the title id and token it was made with. When the server refuses
 * that ticket, RenewThenCall uses them to get another and repeats the call once. These session
 * fields have no lock: answers run on the main thread, so calls belong there too.
 */
#include "sdk/backend/BackendClient.h"

#include <nlohmann/json.hpp>

#include "sdk/http/ServiceError.h"

namespace sdk::backend {

using nlohmann::json;

namespace {

BackendError ToBackendError(const http::Answer& answer) {
    // The values below fill BackendError by position, so they must keep the order of its fields.
    auto e = http::ServiceError::FromAnswer(answer);
    return {e.status, e.code, e.message, e.details};
}

// A body that is not JSON or has no "leaderboard" gives an empty result, which the caller cannot
// tell from a board without entries.
LeaderboardResult ReadBoard(const std::string& body) {
    LeaderboardResult result;
    auto page = json::parse(body, nullptr, false);
    if (!page.is_object() || !page.contains("leaderboard")) {
        return result;
    }
    for (const auto& e : page["leaderboard"]) {
        // A missing key falls back to the given default, whose type also decides the type read.
        // The values fill LeaderboardEntry by position.
        result.leaderboard.push_back({e.value("display_name", ""), e.value("player_id", ""),
                                      e.value("social_user_id", ""), e.value("position", 0),
                                      e.value("value", std::int32_t{0})});
    }
    return result;
}

std::optional<PlayerRank> ReadPlace(const json& answer, const char* board) {
    // The check for the key must come first, since operator[] on a const json requires that the
    // key exists. A null or any other non-object counts as no place.
    if (!answer.contains(board) || !answer[board].is_object()) {
        return std::nullopt;
    }
    const json& place = answer[board];
    return PlayerRank{place.value("position", 0), place.value("value", std::int32_t{0})};
}

}  // namespace

BackendClient::BackendClient(engine::MainThreadQueue& queue, engine::Log& log, http::Endpoint endpoint)
    : log_(log), worker_(queue, std::move(endpoint)) {}

void BackendClient::Call(const std::string& path, const std::string& body,
                         std::function<void(const std::string&)> onOk, Error onError, bool renewable) {
    // The ticket is also copied into the handler, because ticket_ may have changed by the time the
    // answer comes and renewal must know which one was refused. onOk is run unchecked, so it must
    // not be empty; onError may be.
    worker_.Send({"POST", path, body, "application/json", ticket_},
                 [this, path, body, renewable, sent = ticket_, onOk = std::move(onOk),
                  onError = std::move(onError)](http::Answer answer) mutable {
                     if (answer.Ok()) {
                         onOk(answer.body);
                         return;
                     }
                     log_.Debug("Backend: " + path + " answered " + std::to_string(answer.status));
                     // Built before the choice, since this refusal decides about renewal, goes to
                     // the error action when there is none, and is kept for the case that the
                     // renewal fails.
                     BackendError error = ToBackendError(answer);
                     // The server's word for a ticket it no longer knows; only a call made with one renews.
                     if (renewable && error.httpCode == 401 && error.error == "Unauthorized" &&
                         !sent.empty() && !loginToken_.empty()) {
                         RenewThenCall(sent, path, body, std::move(onOk), std::move(onError), error);
                         return;
                     }
                     if (onError) {
                         onError(error);
                     }
                 });
}

void BackendClient::RenewThenCall(const std::string& refused, const std::string& path,
                                  const std::string& body, std::function<void(const std::string&)> onOk,
                                  Error onError, const BackendError& refusal) {
    // Suppose two calls went out with ticket A and both are refused. The first logs in and stores
    // ticket B; the second then finds B here instead of A and is simply sent again, without
    // another login.
    if (ticket_ != refused && !ticket_.empty()) {
        Call(path, body, std::move(onOk), std::move(onError), false);
        return;
    }
    log_.Info("Backend: the session ticket has expired; logging in again");
    // Renewal resumes a session that already existed, so it must never create an account.
    json login = {{"title_id", loginTitleId_}, {"access_token", loginToken_}, {"create_account", false}};
    // Sent straight through the worker and without a ticket: going through Call is not needed, and
    // a refused login must not set off another renewal.
    worker_.Send(
        {"POST", "/backend/login", login.dump(), "application/json", ""},
        [this, path, body, refusal, onOk = std::move(onOk),
         onError = std::move(onError)](http::Answer answer) mutable {
            // A failed answer becomes null and an unreadable body a discarded value. Neither is an
            // object, so each ends as an empty ticket, the one sign of failure tested below.
            const json login = answer.Ok() ? json::parse(answer.body, nullptr, false) : json();
            const std::string ticket = login.is_object() ? login.value("session_ticket", "") : "";
            if (ticket.empty()) {
                log_.Warning(
                    "Backend: the session could not be renewed (" +
                    (answer.status ? "HTTP " + std::to_string(answer.status) : answer.transportError) + ")");
                if (onError) {
                    // The caller hears why its own call was refused, not how the login went.
                    onError(refusal);
                }
                return;
            }
            ticket_ = ticket;
            // Not renewable this time: if the new ticket is refused as well, the error action runs
            // instead of a loop of logins.
            Call(path, body, std::move(onOk), std::move(onError), false);
        });
}

// On false the error action has already run, directly and before the public method returns, so the
// caller must only return. Status 0 shows that no server answered.
bool BackendClient::RequireLogin(const Error& onError) {
    if (IsLoggedIn()) {
        return true;
    }
    if (onError) {
        onError({0, "NotLoggedIn", "log in to the backend first", {}});
    }
    return false;
}

void BackendClient::LoginWithSocialToken(const LoginWithSocialTokenRequest& request,
                                         Success<LoginResult> onSuccess, Error onError) {
    json body = {{"title_id", request.titleId.empty() ? titleId_ : request.titleId},
                 {"access_token", request.accessToken},
                 {"create_account", request.createAccount}};
    // The title id is taken from the finished body, so renewal uses the one this login was made
    // with, even if SetTitleId is called later. The call itself is not renewable, as it is the
    // login that gives out tickets.
    Call(
        "/backend/login", body.dump(),
        [this, titleId = body["title_id"].get<std::string>(), accessToken = request.accessToken,
         onSuccess = std::move(onSuccess)](const std::string& text) {
            auto answer = json::parse(text, nullptr, false);
            ticket_ = answer.value("session_ticket", "");
            playerId_ = answer.value("player_id", "");
            loginTitleId_ = titleId;
            loginToken_ = accessToken;
            // The session is stored before the action runs, so the action can already make calls
            // that need the login.
            if (onSuccess) {
                onSuccess(LoginResult{playerId_, answer.value("newly_created", false)});
            }
        },
        std::move(onError), false);
}

void BackendClient::UpdateDisplayName(const UpdateDisplayNameRequest& request,
                                      Success<UpdateDisplayNameResult> onSuccess, Error onError) {
    if (!RequireLogin(onError)) {
        return;
    }
    Call(
        "/backend/display-name", json({{"display_name", request.displayName}}).dump(),
        [onSuccess = std::move(onSuccess)](const std::string& text) {
            if (onSuccess) {
                // Hands on the name from the answer, not the one requested.
                onSuccess({json::parse(text, nullptr, false).value("display_name", "")});
            }
        },
        std::move(onError));
}

void BackendClient::UpdateStatistics(const UpdateStatisticsRequest& request,
                                     Success<UpdateStatisticsResult> onSuccess, Error onError) {
    if (!RequireLogin(onError)) {
        return;
    }
    // Starts as an array, so a request without statistics sends [] and not null.
    json list = json::array();
    for (const auto& s : request.statistics) {
        list.push_back({{"statistic_name", s.statisticName}, {"value", s.value}});
    }
    Call(
        "/backend/statistics", json({{"statistics", list}}).dump(),
        [onSuccess = std::move(onSuccess)](const std::string&) {
            // The good status is all that counts here; the body is not read.
            if (onSuccess) {
                onSuccess({});
            }
        },
        std::move(onError));
}

void BackendClient::GetLeaderboard(const GetLeaderboardRequest& request, Success<LeaderboardResult> onSuccess,
                                   Error onError) {
    if (!RequireLogin(onError)) {
        return;
    }
    json body = {{"statistic_name", request.statisticName},
                 {"start_position", request.startPosition},
                 {"max_results_count", request.maxResultsCount}};
    Call(
        "/backend/leaderboard", body.dump(),
        [onSuccess = std::move(onSuccess)](const std::string& text) {
            if (onSuccess) {
                // A good status with an unusable body still counts as success and delivers an
                // empty page.
                onSuccess(ReadBoard(text));
            }
        },
        std::move(onError));
}

void BackendClient::GetFriendsLeaderboard(const GetFriendsLeaderboardRequest& request,
                                          Success<LeaderboardResult> onSuccess, Error onError) {
    if (!RequireLogin(onError)) {
        return;
    }
    json body = {{"statistic_name", request.statisticName},
                 {"start_position", request.startPosition},
                 {"max_results_count", request.maxResultsCount},
                 {"include_social_friends", request.includeSocialFriends}};
    Call(
        "/backend/friends-leaderboard", body.dump(),
        [onSuccess = std::move(onSuccess)](const std::string& text) {
            if (onSuccess) {
                // The answer has the shape of the global page, but positions count places on the
                // friends board.
                onSuccess(ReadBoard(text));
            }
        },
        std::move(onError));
}

void BackendClient::GetPlayerRank(const GetPlayerRankRequest& request, Success<PlayerRankResult> onSuccess,
                                  Error onError) {
    if (!RequireLogin(onError)) {
        return;
    }
    json body = {{"statistic_name", request.statisticName},
                 {"include_social_friends", request.includeSocialFriends}};
    Call(
        "/backend/rank", body.dump(),
        [onSuccess = std::move(onSuccess)](const std::string& text) {
            if (onSuccess) {
                auto answer = json::parse(text, nullptr, false);
                // The two boards are read independently. An answer of {"leaderboard": {"position":
                // 4, "value": 120}} gives position 4 with value 120 and leaves the friends place
                // empty; a body that is not an object leaves both empty.
                onSuccess(answer.is_object() ? PlayerRankResult{ReadPlace(answer, "leaderboard"),
                                                                ReadPlace(answer, "friends_leaderboard")}
                                             : PlayerRankResult{});
            }
        },
        std::move(onError));
}

void BackendClient::LogOut() {
    ticket_.clear();
    // The token must go along with the ticket: otherwise a call still out and then refused would
    // find it and log the player in again.
    loginToken_.clear();
}

}  // namespace sdk::backend
