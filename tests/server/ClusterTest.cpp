// Two tallyra-server processes on one store with their boards in one Redis, as a deployment past one
// machine runs them: what one serves, the other answers; a limit holds across both.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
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

// A score whose store write commits while Redis cannot take it is on the boards once Redis is back, through
// either process and with neither restarted: whether Redis refused the write (out of memory), was itself
// restarted and came back empty, or stopped answering for a while.
TEST_F(ClusterTest, AScoreCommittedWhileRedisWasAwayIsOnTheBoardOnceRedisIsBack) {
    struct Outage {
        const char* what;
        std::function<void(RedisServer&)> begin;
        std::function<void(RedisServer&)> end;
    };
    const std::vector<Outage> outages = {
        {"refusing writes", [](RedisServer& r) { EXPECT_EQ(r.Ask("CONFIG SET maxmemory 1"), "+OK"); },
         [](RedisServer& r) { EXPECT_EQ(r.Ask("CONFIG SET maxmemory 0"), "+OK"); }},
        {"restarted empty", [](RedisServer& r) { r.Stop(); }, [](RedisServer& r) { r.Restart(); }},
        // Stopped, not dead: nothing answers, and the request gives up on Redis within its 2 s bound.
        {"not answering", [](RedisServer& r) { ASSERT_EQ(kill(r.Pid(), SIGSTOP), 0); },
         [](RedisServer& r) { ASSERT_EQ(kill(r.Pid(), SIGCONT), 0); }},
    };
    Api one(*first);
    Api two(*second);
    for (std::size_t i = 0; i < outages.size(); ++i) {
        SCOPED_TRACE(outages[i].what);
        const std::string ann = "ann" + std::to_string(i) + "@example.org";
        const std::string bob = "bob" + std::to_string(i) + "@example.org";
        one.SignUp("Ann", ann);
        one.SignUp("Bob", bob);
        const std::string annTicket = one.Player(ann);
        const std::string bobTicket = two.Player(bob);
        const std::string annId =
            one.Post("/backend/login",
                     {{"title_id", "TQ1"}, {"access_token", one.LogIn(ann)}, {"create_account", false}})
                .json["player_id"];
        const std::string bobId =
            two.Post("/backend/login",
                     {{"title_id", "TQ1"}, {"access_token", two.LogIn(bob)}, {"create_account", false}})
                .json["player_id"];
        const std::string board = "Outage" + std::to_string(i);
        auto post = [&](Api& api, const std::string& ticket, int value) {
            return api.Post("/backend/statistics",
                            {{"statistics", {{{"statistic_name", board}, {"value", value}}}}}, ticket);
        };
        ASSERT_EQ(post(two, bobTicket, 300).status, 200);

        outages[i].begin(*redis);
        // The store takes the score, the boards cannot: the client is told to come back later.
        const Answer during = post(one, annTicket, 450);
        EXPECT_EQ(during.status, 503) << during.body;
        outages[i].end(*redis);

        const json expected = json::parse(R"([[")" + annId + R"(",0,450],[")" + bobId + R"(",1,300]])");
        // Read first through the process that did not take the score while the other serves nothing: each
        // process mends on its own within a few seconds.
        for (Api* api : {&two, &one}) {
            json entries;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            do {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                Answer a = api->Post(
                    "/backend/leaderboard",
                    {{"statistic_name", board}, {"start_position", 0}, {"max_results_count", 10}}, bobTicket);
                entries = json::array();
                for (const auto& entry : a.json["leaderboard"]) {
                    entries.push_back({entry["player_id"], entry["position"], entry["value"]});
                }
            } while (entries != expected && std::chrono::steady_clock::now() < deadline);
            EXPECT_EQ(entries, expected);
            Answer rank = api->Post("/backend/rank", {{"statistic_name", board}}, annTicket);
            EXPECT_EQ(rank.json["leaderboard"], json::parse(R"({"position":0,"value":450})")) << rank.body;
        }
    }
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
