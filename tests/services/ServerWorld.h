#pragma once

// Other players on the real server, set up straight through its HTTP API: accounts, friendships and
// scores on the `Default` board and others. Each player's backend display name is their social id, as the
// game sets.

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/ServerProcess.h"

namespace tallyra::test {

class ServerWorld {
public:
    static constexpr const char* kPassword = "password1";

    explicit ServerWorld(ServerProcess& server) : server_(server), client_(server.Host(), server.HttpPort()) {
        client_.set_read_timeout(std::chrono::seconds(30));
    }

    // A new social account; its user id.
    std::string SignUp(const std::string& name, const std::string& email) {
        nlohmann::json answer =
            Post("/social/accounts", {{"name", name}, {"email", email}, {"password", kPassword}});
        return answer.value("user_id", "");
    }

    // A player with `score` on the board: signed up, logged in to the backend, named by social id; `others`
    // are values of other statistics, posted with it.
    std::string Player(const std::string& name, const std::string& email, int score,
                       const std::vector<std::pair<std::string, int>>& others = {}) {
        std::string userId = SignUp(name, email);
        const std::string ticket = BackendTicket(email);
        Post("/backend/display-name", {{"display_name", userId}}, ticket);
        nlohmann::json statistics = {{{"statistic_name", "Default"}, {"value", score}}};
        for (const auto& [statistic, value] : others) {
            statistics.push_back({{"statistic_name", statistic}, {"value", value}});
        }
        Post("/backend/statistics", {{"statistics", statistics}}, ticket);
        return userId;
    }

    // A value of the statistic for the player of that e-mail, as their game would post it.
    void Score(const std::string& email, const std::string& statistic, int value) {
        Post("/backend/statistics", {{"statistics", {{{"statistic_name", statistic}, {"value", value}}}}},
             BackendTicket(email));
    }

    void Befriend(const std::string& a, const std::string& b) {
        EXPECT_EQ(server_.RunCommand({"friends", "add", a, b}), 0);
    }

    nlohmann::json Get(const std::string& path, const std::string& token = "") {
        httplib::Headers headers;
        if (!token.empty()) {
            headers.emplace("Authorization", "Bearer " + token);
        }
        auto answer = client_.Get(path, headers);
        if (!answer) {
            ADD_FAILURE() << "GET " << path << ": no answer";
            return {};
        }
        return nlohmann::json::parse(answer->body, nullptr, false);
    }

private:
    // The player's backend session, the account made at its first login.
    std::string BackendTicket(const std::string& email) {
        nlohmann::json login =
            Post("/social/login",
                 {{"email", email}, {"password", kPassword}, {"permissions", {"public_profile", "email"}}});
        nlohmann::json backend = Post("/backend/login", {{"title_id", "TALLYRA"},
                                                         {"access_token", login.value("access_token", "")},
                                                         {"create_account", true}});
        return backend.value("session_ticket", "");
    }

    nlohmann::json Post(const std::string& path, const nlohmann::json& body, const std::string& token = "") {
        httplib::Headers headers;
        if (!token.empty()) {
            headers.emplace("Authorization", "Bearer " + token);
        }
        auto answer = client_.Post(path, headers, body.dump(), "application/json");
        if (!answer || answer->status >= 300) {
            ADD_FAILURE() << "POST " << path << ": " << (answer ? answer->body : std::string("no answer"));
            return nlohmann::json::object();
        }
        return nlohmann::json::parse(answer->body, nullptr, false);
    }

    ServerProcess& server_;
    httplib::Client client_;
};

}  // namespace tallyra::test
