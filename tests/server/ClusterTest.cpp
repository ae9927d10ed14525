// Two tallyra-server processes on one store with their boards in one Redis, as a deployment past one
// machine runs them: what one serves, the other answers; a limit holds across both.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/Api.h"
#include "support/RedisServer.h"
#include "support/ServerProcess.h"

namespace tallyra::test {
namespace {

using nlohmann::json;

class ClusterTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RedisServer::Available()) {
            GTEST_SKIP() << RedisServer::MissingMessage();
        }
        redis = std::make_unique<RedisServer>();
        const std::vector<std::string> args = {"--redis", redis->Url(), "--login-failures-per-account", "3"};
        first = std::make_unique<ServerProcess>(args);
        second = std::make_unique<ServerProcess>(args, *first);
    }

    static json Board(Api& api, const std::string& ticket) {
        Answer a = api.Post("/backend/leaderboard",
                            {{"statistic_name", "Default"}, {"start_position", 0}, {"max_results_count", 10}},
                            ticket);
        EXPECT_EQ(a.status, 200) << a.body;
        json ids = json::array();
        for (const auto& entry : a.json["leaderboard"]) {
            ids.push_back({entry["player_id"], entry["position"], entry["value"]});
        }
        return ids;
    }
    static json OwnRank(Api& api, const std::string& ticket) {
        Answer a = api.Post("/backend/rank", {{"statistic_name", "Default"}}, ticket);
        EXPECT_EQ(a.status, 200) << a.body;
        return a.json["leaderboard"];
    }
    static void PostScore(Api& api, const std::string& ticket, int value) {
        Answer a = api.Post("/backend/statistics",
                            {{"statistics", {{{"statistic_name", "Default"}, {"value", value}}}}}, ticket);
        EXPECT_EQ(a.status, 200) << a.body;
    }

    std::unique_ptr<RedisServer> redis;
    std::unique_ptr<ServerProcess> first;
    std::unique_ptr<ServerProcess> second;
};

TEST_F(ClusterTest, AScorePostedThroughOneProcessIsOnTheBoardReadThroughTheOther) {
    Api one(*first);
    Api two(*second);
    one.SignUp("Ann", "ann@example.org");
    one.SignUp("Bob", "bob@example.org");
    const std::string ann = one.Player("ann@example.org");
    const std::string bob = two.Player("bob@example.org");
    const std::string annId = one.Post("/backend/login", {{"title_id", "TQ1"},
                                                          {"access_token", one.LogIn("ann@example.org")},
                                                          {"create_account", false}})
                                  .json["player_id"];
    const std::string bobId = two.Post("/backend/login", {{"title_id", "TQ1"},
                                                          {"access_token", two.LogIn("bob@example.org")},
                                                          {"create_account", false}})
                                  .json["player_id"];

    PostScore(one, ann, 120);
    PostScore(two, bob, 300);
    EXPECT_EQ(Board(two, bob), json::parse(R"([[")" + bobId + R"(",0,300],[")" + annId + R"(",1,120]])"));
    EXPECT_EQ(OwnRank(two, ann), json::parse(R"({"position":1,"value":120})"));

    // Ann passes Bob through the first process; the second answers it at once, and a lower score changes
    // nothing on either.
    PostScore(one, ann, 450);
    PostScore(one, ann, 10);
    const json passed = json::parse(R"([[")" + annId + R"(",0,450],[")" + bobId + R"(",1,300]])");
    EXPECT_EQ(Board(two, bob), passed);
    EXPECT_EQ(Board(one, bob), passed);
    EXPECT_EQ(OwnRank(two, ann), json::parse(R"({"position":0,"value":450})"));
    EXPECT_EQ(OwnRank(one, bob), json::parse(R"({"position":1,"value":300})"));

    // A process started later fills nothing twice: its board is the same.
    ServerProcess third({"--redis", redis->Url()}, *first);
    Api three(third);
    EXPECT_EQ(Board(three, bob), passed);
}

TEST_F(ClusterTest, TheLoginLimitHoldsAcrossBothProcesses) {
    Api one(*first);
    one.SignUp("Ann", "ann@example.org");
    constexpr int kAttempts = 16;
    std::vector<int> statuses(kAttempts);
    std::vector<std::thread> threads;
    for (int i = 0; i < kAttempts; ++i) {
        threads.emplace_back([&, i] {
            Api api(i % 2 == 0 ? *first : *second);
            statuses[i] = api.Post("/social/login", {{"email", "ann@example.org"},
                                                     {"password", "guess" + std::to_string(i)},
                                                     {"permissions", {"public_profile"}}})
                              .status;
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_LE(std::count(statuses.begin(), statuses.end(), 401), 3);
    for (int status : statuses) {
        EXPECT_TRUE(status == 401 || status == 429 || status == 503) << status;
    }
    // Past the limit, even the right password is refused through either process.
    for (ServerProcess* server : {first.get(), second.get()}) {
        Api api(*server);
        EXPECT_EQ(api.Post("/social/login", {{"email", "ann@example.org"},
                                             {"password", "password1"},
                                             {"permissions", {"public_profile"}}})
                      .status,
                  429);
    }
}

}  // namespace
}  // namespace tallyra::test
