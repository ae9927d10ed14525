// The global board the server answers, from its in-memory index or from Redis, is exactly what the store's
// own ordered query answers, at every position, across ties, after a restart and after a refused update.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "TestStorage.h"
#include "server/Api.h"
#include "server/BoardIndex.h"
#include "server/RedisBoards.h"
#include "support/RedisServer.h"

namespace tallyra::test {
namespace {

using nlohmann::json;

// The page as the store orders it, read beside the server with the board's own ORDER BY and OFFSET, in
// the answer's form.
std::string StorePage(const ServerProcess& server, const std::string& title, const std::string& name,
                      int start, int count) {
    auto storage = StoreBeside(server);
    auto db = storage->Acquire();
    auto page = db->Prepare(
        "SELECT p.player_id, p.display_name, s.value, p.social_user_id FROM backend_statistics s "
        "JOIN backend_players p ON p.id = s.player WHERE s.title_id = ? AND s.name = ? "
        "ORDER BY s.value DESC, s.updated_at, s.player LIMIT ? OFFSET ?");
    page->Bind(1, title).Bind(2, name).Bind(3, count).Bind(4, start);
    json list = json::array();
    while (page->Step()) {
        list.push_back({{"player_id", page->Text(0)},
                        {"social_user_id", std::to_string(page->Int(3))},
                        {"display_name", page->Text(1)},
                        {"position", start + static_cast<int>(list.size())},
                        {"value", static_cast<int>(page->Int(2))}});
    }
    return json{{"leaderboard", list}}.dump();
}

void Write(const ServerProcess& server, const std::string& sql) {
    auto storage = StoreBeside(server);
    storage->Acquire()->Exec(sql);
}

// Where the server keeps its boards: in its memory, or in Redis (--redis).
enum class BoardsIn { Memory, Redis };

std::string BoardsName(const ::testing::TestParamInfo<BoardsIn>& info) {
    return info.param == BoardsIn::Memory ? "InMemory" : "InRedis";
}

// A Redis for the boards when the test's parameter asks for one.
std::unique_ptr<RedisServer> RedisFor(BoardsIn where) {
    return where == BoardsIn::Redis ? std::make_unique<RedisServer>() : nullptr;
}
std::vector<std::string> BoardsArgs(const std::unique_ptr<RedisServer>& redis) {
    return redis ? std::vector<std::string>{"--redis", redis->Url()} : std::vector<std::string>{};
}

class BoardIndexTest : public ::testing::TestWithParam<BoardsIn> {
protected:
    void SetUp() override {
        client->SignUp("Ann", "ann@example.org");
        ticket = client->Player("ann@example.org");
        // Nine players beside Ann, written to the store while the server is down so the index must come
        // from the store at start: ties of value, ties of value and time (the lower row first), a negative
        // value, and rows of another statistic and another title that no page of this board may show.
        server.Stop();
        std::string sql = "BEGIN;";
        for (int row = 100; row < 109; ++row) {
            const std::string user = std::to_string(row + 1000);
            sql += "INSERT INTO social_users (id, name, email, password_hash, created_at) VALUES (" + user +
                   ", 'U" + user + "', 'u" + user + "@example.org', 'x', 0);";
            sql +=
                "INSERT INTO backend_players (id, player_id, title_id, social_user_id, display_name, "
                "created_at) "
                "VALUES (" +
                std::to_string(row) + ", 'P" + std::to_string(row) + "', 'TQ1', " +
                std::to_string(row + 1000) + ", '" + std::to_string(row + 1000) + "', 0);";
        }
        sql +=
            "INSERT INTO backend_statistics (player, title_id, name, value, updated_at) VALUES "
            "(100, 'TQ1', 'Default', 50, 1000), (101, 'TQ1', 'Default', 50, 1000), (102, 'TQ1', 'Default', "
            "50, 900),"
            "(103, 'TQ1', 'Default', 70, 2000), (104, 'TQ1', 'Default', -5, 10), (105, 'TQ1', 'Default', 50, "
            "1000),"
            "(106, 'TQ1', 'Default', 10, 5), (107, 'TQ1', 'Default', 3750, 7000), (104, 'TQ1', 'Other', 99, "
            "1),"
            "(108, 'TQ2', 'Default', 80, 1);"
            "COMMIT;";
        Write(server, sql);
        server.Restart();
        client.emplace(server);
    }

    std::string Page(int start, int count) {
        Answer a = client->Post(
            "/backend/leaderboard",
            {{"statistic_name", "Default"}, {"start_position", start}, {"max_results_count", count}}, ticket);
        EXPECT_EQ(a.status, 200) << a.body;
        return a.body;
    }

    // Every page of every shape the board can be asked for, against the store's own reading.
    void ExpectPagesAsTheStoreOrdersThem() {
        struct Case {
            int start;
            int count;
        };
        const Case cases[] = {{0, 1}, {0, 3}, {0, 100}, {3, 2},  {4, 1},           {6, 3},
                              {7, 1}, {7, 5}, {8, 1},   {9, 10}, {10'000'000, 100}};
        for (const auto& c : cases) {
            EXPECT_EQ(Page(c.start, c.count), StorePage(server, "TQ1", "Default", c.start, c.count))
                << "page at " << c.start << " of " << c.count;
        }
    }

    std::unique_ptr<RedisServer> redis = RedisFor(GetParam());
    ServerProcess server{BoardsArgs(redis)};
    std::optional<Api> client{std::in_place, server};
    std::string ticket;
};

TEST_P(BoardIndexTest, PagesAtAnyPositionMatchTheStoresOrderTiesIncluded) {
    // 3750 first, then 70, then the four at 50 by time and row, then 10 and -5.
    json top = json::parse(Page(0, 100))["leaderboard"];
    ASSERT_EQ(top.size(), 8u);
    std::vector<std::string> order;
    for (const auto& e : top) {
        order.push_back(e["player_id"]);
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"P107", "P103", "P102", "P100", "P101", "P105", "P106", "P104"}));
    ExpectPagesAsTheStoreOrdersThem();
}

TEST_P(BoardIndexTest, UpdatesAndARestartKeepTheIndexEqualToTheStore) {
    auto post = [&](const std::string& who, json statistics) {
        return client->Post("/backend/statistics", {{"statistics", statistics}}, who).status;
    };
    client->SignUp("Bob", "bob@example.org");
    std::string bob = client->Player("bob@example.org");
    // Ann ties the 50s last; Bob rises twice in one update, then posts lower (which changes nothing).
    EXPECT_EQ(post(ticket, {{{"statistic_name", "Default"}, {"value", 50}}}), 200);
    EXPECT_EQ(post(bob, {{{"statistic_name", "Default"}, {"value", 20}},
                         {{"statistic_name", "Default"}, {"value", 60}}}),
              200);
    EXPECT_EQ(post(bob, {{{"statistic_name", "Default"}, {"value", 30}}}), 200);
    // Ann's second 50 is no rise: she keeps the time she first reached it.
    EXPECT_EQ(post(ticket, {{{"statistic_name", "Default"}, {"value", 50}}}), 200);
    ExpectPagesAsTheStoreOrdersThem();
    EXPECT_EQ(json::parse(Page(2, 1))["leaderboard"][0]["value"], 60);

    server.Restart();
    client.emplace(server);
    ExpectPagesAsTheStoreOrdersThem();
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardIndexTest, ::testing::Values(BoardsIn::Memory, BoardsIn::Redis),
                         BoardsName);

class BoardIndexRefusal : public ::testing::TestWithParam<BoardsIn> {};

TEST_P(BoardIndexRefusal, AnUpdateTheStoreRollsBackLeavesTheBoardAsItWas) {
    auto redis = RedisFor(GetParam());
    auto args = BoardsArgs(redis);
    args.insert(args.end(), {"--statistic-names-per-title", "1"});
    ServerProcess server(args);
    Api api(server);
    api.SignUp("Ann", "ann@example.org");
    std::string ticket = api.Player("ann@example.org");
    auto post = [&](json statistics) {
        return api.Post("/backend/statistics", {{"statistics", statistics}}, ticket).status;
    };
    ASSERT_EQ(post({{{"statistic_name", "Default"}, {"value", 10}}}), 200);
    // The rise to 90 is written first, then the second name passes the quota and the whole update is undone.
    EXPECT_EQ(
        post({{{"statistic_name", "Default"}, {"value", 90}}, {{"statistic_name", "Second"}, {"value", 5}}}),
        413);
    Answer board =
        api.Post("/backend/leaderboard", {{"statistic_name", "Default"}, {"max_results_count", 10}}, ticket);
    EXPECT_EQ(board.body, StorePage(server, "TQ1", "Default", 0, 10));
    EXPECT_EQ(board.json["leaderboard"][0]["value"], 10);
    EXPECT_EQ(api.Post("/backend/rank", {{"statistic_name", "Default"}}, ticket).json["leaderboard"]["value"],
              10);
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardIndexRefusal, ::testing::Values(BoardsIn::Memory, BoardsIn::Redis),
                         BoardsName);

class BoardIndexOrder : public ::testing::TestWithParam<BoardsIn> {};

TEST_P(BoardIndexOrder, AValueToldAfterAHigherOneOfTheSamePlayerChangesNothing) {
    // Two updates of one player commit 40 then 50, and the second is told to the index first.
    auto redis = RedisFor(GetParam());
    std::unique_ptr<server::RedisClient> client;
    std::unique_ptr<server::Boards> boards;
    if (redis) {
        client = std::make_unique<server::RedisClient>(*server::RedisClient::Parse(redis->Url()),
                                                       std::chrono::seconds(5));
        boards = std::make_unique<server::RedisBoards>(*client);
    } else {
        boards = std::make_unique<server::BoardIndex>();
    }
    server::Boards& index = *boards;
    index.Put("TQ1", "Default", {7, 50, 2000});
    index.Put("TQ1", "Default", {7, 40, 1000});
    index.Put("TQ1", "Default", {8, 45, 1500});
    ASSERT_EQ(index.Size("TQ1", "Default"), 2u);
    auto page = index.Page("TQ1", "Default", 0, 10);
    EXPECT_EQ(page[0].player, 7);
    EXPECT_EQ(page[0].value, 50);
    EXPECT_EQ(page[0].updatedAt, 2000);
    ASSERT_TRUE(index.RankOf("TQ1", "Default", 8));
    EXPECT_EQ(index.RankOf("TQ1", "Default", 8)->position, 1);
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardIndexOrder, ::testing::Values(BoardsIn::Memory, BoardsIn::Redis),
                         BoardsName);

}  // namespace
}  // namespace tallyra::test
