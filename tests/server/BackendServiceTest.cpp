/*
 * Drives the backend's HTTP routes against a running server process and checks logins, tickets,
 * score bounds, leaderboards and ranks. The fixture signs players up, logs them in and posts a
 * score for each; a test gets one ticket per player, in the order given, and reads the boards with
 * it. Entries carry social ids, so the fixture keeps a map from id to sign-up name and turns a
 * page back into readable names. Tests that need special server options start a server of their
 * own outside the fixture. The last test sends no request and compares the server's constants with
 * the game's.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <thread>

#include "quiz/MultiPlayerGameController.h"
#include "scenes/Level1Builder.h"
#include "server/Api.h"
#include "server/BackendService.h"

namespace tallyra::test {
namespace {

using nlohmann::json;

// GoogleTest builds a new fixture for each TEST_F, so the name map, the server process and the
// client are new each time.
class BackendServiceTest : public ::testing::Test {
protected:
    // Names and scores of players made by AddPlayers, with the ticket of each.
    std::vector<std::string> AddPlayers(const std::vector<std::pair<std::string, int>>& players) {
        std::vector<std::string> tickets;
        // Players are added one after another, so the order of the list is also the order in which
        // the scores arrive; the test of ties depends on that.
        for (const auto& [name, score] : players) {
            const std::string id = api.SignUp(name, name + "@example.org");
            // Names looks entries up here by social id, so a player made without AddPlayers has no
            // name in it.
            names_[id] = name;
            std::string ticket = api.Player(name + "@example.org");
            // The display name is the social id itself, because Names expects the two to be equal
            // in each entry.
            EXPECT_EQ(api.Post("/backend/display-name", {{"display_name", id}}, ticket).status, 200);
            EXPECT_EQ(api.Post("/backend/statistics",
                               {{"statistics", {{{"statistic_name", "Default"}, {"value", score}}}}}, ticket)
                          .status,
                      200);
            tickets.push_back(ticket);
        }
        return tickets;
    }

    // Both leaderboard routes take this same body, so one helper serves them. The ticket decides
    // the title and, on the friends route, whose friends are meant.
    json Board(const std::string& route, const std::string& ticket, int start, int max) {
        Answer a = api.Post(
            route, {{"statistic_name", "Default"}, {"start_position", start}, {"max_results_count", max}},
            ticket);
        // EXPECT is needed here: GoogleTest's ASSERT macros return without a value and so do not
        // compile in a function that returns one.
        EXPECT_EQ(a.status, 200) << a.body;
        return a.json["leaderboard"];
    }

    // The players of a page by the names they signed up with, found by the social id of each entry (which
    // is also its display name).
    std::vector<std::string> Names(const json& page) {
        std::vector<std::string> names;
        for (const auto& e : page) {
            EXPECT_EQ(e["display_name"], e["social_user_id"]);
            // An id that is not in the map gives an empty name, which then shows up as a mismatch
            // in the caller's comparison.
            names.push_back(names_[e["social_user_id"].get<std::string>()]);
        }
        return names;
    }

    std::map<std::string, std::string> names_;
    // Declared before api, which reads the host and port from it when it is built.
    ServerProcess server;
    Api api{server};
};

TEST_F(BackendServiceTest, LoginWithAGoodSocialTokenCreatesThePlayerOnce) {
    api.SignUp("Ann", "ann@example.org");
    std::string token = api.LogIn("ann@example.org");
    // The same token is used for three logins. With create_account false the missing player is
    // refused and not made; the newly_created flag of the next login confirms that.
    Answer refused =
        api.Post("/backend/login", {{"title_id", "TQ1"}, {"access_token", token}, {"create_account", false}});
    EXPECT_EQ(refused.status, 404);
    EXPECT_EQ(refused.json["error"], "AccountNotFound");

    Answer first =
        api.Post("/backend/login", {{"title_id", "TQ1"}, {"access_token", token}, {"create_account", true}});
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_TRUE(first.json["newly_created"].get<bool>());
    const std::string playerId = first.json["player_id"];
    EXPECT_FALSE(playerId.empty());
    Answer again =
        api.Post("/backend/login", {{"title_id", "TQ1"}, {"access_token", token}, {"create_account", true}});
    EXPECT_FALSE(again.json["newly_created"].get<bool>());
    EXPECT_EQ(again.json["player_id"], playerId);
    // Asks with the second ticket, to show that the ticket itself leads to the same player and not
    // just that the login said so.
    EXPECT_EQ(api.Get("/backend/statistics", again.json["session_ticket"]).json["player_id"], playerId);
}

TEST_F(BackendServiceTest, ATitleIdCannotTurnALogLineAround) {
    // Control characters are refused with the request; a right-to-left override is text, kept in the
    // store and escaped in the log.
    api.SignUp("Ann", "ann@example.org");
    std::string token = api.LogIn("ann@example.org");
    Answer first = api.Post(
        "/backend/login", {{"title_id", "TQ1\u202Eevil"}, {"access_token", token}, {"create_account", true}});
    ASSERT_EQ(first.status, 200) << first.body;
    const std::string log = server.Log();
    // In UTF-8 the override U+202E is the three bytes e2 80 ae. The log has to spell them out as
    // visible text, and the next check makes sure that the raw character is not there as well.
    EXPECT_NE(log.find("for title TQ1\\xe2\\x80\\xaeevil"), std::string::npos) << log;
    EXPECT_EQ(log.find("\u202E"), std::string::npos) << log;
}

TEST_F(BackendServiceTest, AForgedSocialTokenIsRefused) {
    api.SignUp("Ann", "ann@example.org");
    std::string token = api.LogIn("ann@example.org");
    std::string forged = token;
    // Always changes the character: an A becomes B and anything else becomes A. The forged token
    // so keeps its length and differs from the good one in a single place.
    forged[5] = forged[5] == 'A' ? 'B' : 'A';
    // One token of the right shape with a changed character, one short text and one of 200
    // characters; all three must give the same error.
    for (const std::string& bad : {forged, std::string("not-a-token"), std::string(200, 'x')}) {
        Answer a = api.Post("/backend/login",
                            {{"title_id", "TQ1"}, {"access_token", bad}, {"create_account", true}});
        EXPECT_EQ(a.status, 401) << bad;
        EXPECT_EQ(a.json["error"], "InvalidSocialToken");
    }
    EXPECT_EQ(api.Post("/backend/statistics", {{"statistics", json::array()}}, token).status, 401)
        << "a social token is no session ticket";
}

TEST(BackendServiceExpiry, AnExpiredSocialTokenIsRefused) {
    ServerProcess server({"--token-lifetime", "1"});
    Api api(server);
    api.SignUp("Ann", "ann@example.org");
    std::string token = api.LogIn("ann@example.org");
    // 2.1 seconds is more than a whole second past the one-second lifetime, so the token has
    // expired even if time is counted in whole seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    Answer a =
        api.Post("/backend/login", {{"title_id", "TQ1"}, {"access_token", token}, {"create_account", true}});
    EXPECT_EQ(a.status, 401);
    // The social routes must refuse the expired token too, not only the backend login.
    EXPECT_EQ(api.Get("/social/graph/me", token).status, 401);
}

TEST_F(BackendServiceTest, TheBoardKeepsEachPlayersBestValueUnderTheirSocialId) {
    auto tickets = AddPlayers({{"ann", 50}});
    auto post = [&](std::int64_t value) {
        return api.Post("/backend/statistics",
                        {{"statistics", {{{"statistic_name", "Default"}, {"value", value}}}}}, tickets[0]);
    };
    EXPECT_EQ(post(20).status, 200);
    // The 20 was accepted with 200, yet the earlier 50 stays: a lower score is no error and does
    // not replace the best one.
    EXPECT_EQ(Board("/backend/leaderboard", tickets[0], 0, 10)[0]["value"], 50);
    // The best a duel can give (25 questions, each answered right at once: 25 x 30 s x 5 points) and the
    // worst.
    EXPECT_EQ(post(3750).status, 200);
    // The lower bound is 25 x 30 s x -2 points = -1500. It is accepted, but the board must still
    // show 3750 afterwards.
    EXPECT_EQ(post(-1500).status, 200);
    json entry = Board("/backend/leaderboard", tickets[0], 0, 10)[0];
    EXPECT_EQ(entry["value"], 3750);
    EXPECT_EQ(Names(Board("/backend/leaderboard", tickets[0], 0, 10)), (std::vector<std::string>{"ann"}));
}

TEST(BackendServiceSettings, TheScoreBoundsAreServerSettings) {
    ServerProcess server({"--lowest-score", "-10", "--highest-score", "99"});
    Api api(server);
    api.SignUp("Ann", "ann@example.org");
    const std::string ticket = api.Player("ann@example.org");
    auto post = [&](std::int64_t value) {
        return api
            .Post("/backend/statistics",
                  {{"statistics", {{{"statistic_name", "Default"}, {"value", value}}}}}, ticket)
            .status;
    };
    // Both bounds are inclusive: 99 and -10 are taken, while one step beyond, 100 and -11, is
    // refused.
    EXPECT_EQ(post(99), 200);
    EXPECT_EQ(post(100), 400);
    EXPECT_EQ(post(-10), 200);
    EXPECT_EQ(post(-11), 400);
}

// The daily quiz makes a board a day; boards of the days about today never use up the title's names, while a
// board of another date counts like any other name.
TEST(BackendServiceSettings, TheDailyBoardsAboutTodayAreNotCountedAgainstTheTitlesNames) {
    ServerProcess server({"--statistic-names-per-title", "1"});
    Api api(server);
    api.SignUp("Ann", "ann@example.org");
    const std::string ticket = api.Player("ann@example.org");
    auto post = [&](const std::string& name) {
        return api
            .Post("/backend/statistics", {{"statistics", {{{"statistic_name", name}, {"value", 700}}}}},
                  ticket)
            .status;
    };
    // Builds the board name for a day counted from now, where -1 is yesterday and 1 tomorrow. The
    // day is taken in UTC through gmtime_r, so the test machine's time zone does not shift it.
    auto daily = [](int days) {
        const std::time_t at = std::time(nullptr) + days * 86400;
        std::tm day{};
        gmtime_r(&at, &day);
        // A date in this format takes ten characters and the closing zero, so 16 is enough.
        char date[16];
        std::strftime(date, sizeof date, "%Y-%m-%d", &day);
        return std::string("Daily-") + date;
    };
    ASSERT_EQ(post("Default"), 200);  // the title's one name
    // The title's only name is taken by now. Today, yesterday and tomorrow must still pass, while
    // three days away in either direction is treated like "Second" and gets 413.
    const struct {
        std::string name;
        int status;
    } cases[] = {
        {daily(0), 200},  {daily(-1), 200}, {daily(1), 200},
        {daily(-3), 413}, {daily(3), 413},  {"Second", 413},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(post(c.name), c.status) << c.name;
    }
    // The request leaves start_position out, and the page must still begin with the top entry.
    // Only one value was posted to today's board, hence the size of 1.
    Answer board =
        api.Post("/backend/leaderboard", {{"statistic_name", daily(0)}, {"max_results_count", 10}}, ticket);
    ASSERT_EQ(board.json["leaderboard"].size(), 1u) << board.body;
    EXPECT_EQ(board.json["leaderboard"][0]["value"], 700);
}

TEST_F(BackendServiceTest, NegativeValuesRankBelowAndTiesGoToWhoeverCameFirst) {
    // The low score is posted between the two tied ones, so the expected order first, second, low
    // cannot come from the order of arrival alone.
    auto tickets = AddPlayers({{"first", 10}, {"low", -5}, {"second", 10}});
    json page = Board("/backend/leaderboard", tickets[0], 0, 10);
    EXPECT_EQ(Names(page), (std::vector<std::string>{"first", "second", "low"}));
    EXPECT_EQ(page[2]["value"], -5);
}

TEST_F(BackendServiceTest, GlobalPagesRunByStartPositionWithAShortLastPageAndThenAnEmptyOne) {
    auto tickets = AddPlayers({{"a", 70}, {"b", 60}, {"c", 50}, {"d", 40}, {"e", 30}});
    json first = Board("/backend/leaderboard", tickets[0], 0, 2);
    EXPECT_EQ(Names(first), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(first[0]["position"], 0);
    EXPECT_EQ(first[1]["position"], 1);
    json second = Board("/backend/leaderboard", tickets[0], 2, 2);
    EXPECT_EQ(Names(second), (std::vector<std::string>{"c", "d"}));
    // Positions count from 0 over the whole board and not within a page, so the second page of two
    // begins at 2.
    EXPECT_EQ(second[0]["position"], 2);
    json last = Board("/backend/leaderboard", tickets[0], 4, 2);
    EXPECT_EQ(Names(last), (std::vector<std::string>{"e"}));
    EXPECT_EQ(last[0]["position"], 4);
    EXPECT_EQ(last[0]["value"], 30);
    // Start 5 is one past the last of five players. Board also expects status 200, so running off
    // the end gives an empty list and no error.
    EXPECT_TRUE(Board("/backend/leaderboard", tickets[0], 5, 2).empty());
}

TEST_F(BackendServiceTest, TheFriendsBoardHoldsThePlayerAndTheFriendsOnly) {
    auto tickets = AddPlayers({{"ann", 10}, {"bob", 40}, {"cy", 30}, {"dee", 99}, {"eve", 20}});
    // ann's friends: bob, cy, eve; dee is a stranger with the best score.
    for (const char* other : {"bob", "cy", "eve"}) {
        // Friendships are made with a command of the server program and not over HTTP. ASSERT
        // stops the test if one fails, since the expected boards rest on them.
        ASSERT_EQ(
            server.RunCommand({"friends", "add", "ann@example.org", std::string(other) + "@example.org"}), 0);
    }
    json page = Board("/backend/friends-leaderboard", tickets[0], 0, 10);
    EXPECT_EQ(Names(page), (std::vector<std::string>{"bob", "cy", "eve", "ann"}));
    EXPECT_EQ(page[3]["position"], 3);
    // The friends board has four entries, so starting at 2 leaves two even though three are asked
    // for. Positions count on this board: eve is 2 here, though she would be 3 on the global one,
    // behind dee, bob and cy.
    json paged = Board("/backend/friends-leaderboard", tickets[0], 2, 3);
    EXPECT_EQ(Names(paged), (std::vector<std::string>{"eve", "ann"}));
    EXPECT_EQ(paged[0]["position"], 2);
    EXPECT_TRUE(Board("/backend/friends-leaderboard", tickets[0], 4, 3).empty());
    // bob's board holds only bob and ann.
    EXPECT_EQ(Names(Board("/backend/friends-leaderboard", tickets[1], 0, 10)),
              (std::vector<std::string>{"bob", "ann"}));
    // The global board still holds all five players, whoever is friends with whom.
    EXPECT_EQ(Board("/backend/leaderboard", tickets[0], 0, 10).size(), 5u);
}

TEST_F(BackendServiceTest, TheRankRouteAnswersTheCallersPlaceOnBothBoards) {
    auto tickets = AddPlayers({{"ann", 10}, {"bob", 40}, {"cy", 30}, {"dee", 99}, {"eve", 10}});
    for (const char* other : {"bob", "eve"}) {
        ASSERT_EQ(
            server.RunCommand({"friends", "add", "ann@example.org", std::string(other) + "@example.org"}), 0);
    }
    // Fay is made by hand because AddPlayers would post a score for her, and she has to have none.
    api.SignUp("fay", "fay@example.org");
    const std::string fay = api.Player("fay@example.org");
    auto rank = [&](const std::string& ticket, json body) {
        Answer a = api.Post("/backend/rank", body, ticket);
        EXPECT_EQ(a.status, 200) << a.body;
        return a.json;
    };
    struct Case {
        const char* who;
        std::string ticket;
        json body;
        // The expected leaderboard and friends_leaderboard members of the answer; null stands for
        // having no entry on that board.
        json global;
        json friends;
    };
    // Ann ties eve at 10 and came first; on her friends board only bob is above her.
    const Case cases[] = {
        {"ann",
         tickets[0],
         {{"statistic_name", "Default"}},
         {{"position", 3}, {"value", 10}},
         {{"position", 1}, {"value", 10}}},
        {"eve",
         tickets[4],
         {{"statistic_name", "Default"}},
         {{"position", 4}, {"value", 10}},
         {{"position", 1}, {"value", 10}}},
        {"dee",
         tickets[3],
         {{"statistic_name", "Default"}},
         {{"position", 0}, {"value", 99}},
         {{"position", 0}, {"value", 99}}},
        {"ann alone",
         tickets[0],
         {{"statistic_name", "Default"}, {"include_social_friends", false}},
         {{"position", 3}, {"value", 10}},
         {{"position", 0}, {"value", 10}}},
        {"fay, no value", fay, {{"statistic_name", "Default"}}, nullptr, nullptr},
        {"ann, unknown statistic", tickets[0], {{"statistic_name", "Other"}}, nullptr, nullptr},
    };
    // By value the global order is dee 99, bob 40, cy 30, then ann and eve with 10, which puts ann
    // at 3 and eve at 4. Eve's only friend is ann, who came first, so eve is 1 among friends. Dee
    // has no friends and is 0 on her own board, as is ann once friends are left out.
    for (const auto& c : cases) {
        json answer = rank(c.ticket, c.body);
        EXPECT_EQ(answer["leaderboard"], c.global) << c.who;
        EXPECT_EQ(answer["friends_leaderboard"], c.friends) << c.who;
        EXPECT_EQ(answer["statistic_name"], c.body["statistic_name"]) << c.who;
    }
    // The global position is the one the board's pages show.
    EXPECT_EQ(Names(Board("/backend/leaderboard", tickets[0], 3, 1)), (std::vector<std::string>{"ann"}));
    EXPECT_EQ(api.Post("/backend/rank", {{"statistic_name", "Default"}}).status, 401);
    // With a good ticket the missing statistic_name is what gets refused, hence 400 here and 401
    // for the request without a ticket.
    EXPECT_EQ(api.Post("/backend/rank", json::object(), tickets[0]).status, 400);
}

TEST_F(BackendServiceTest, TitlesKeepBoardsApart) {
    auto tickets = AddPlayers({{"ann", 10}});
    api.SignUp("bob", "bob@example.org");
    // Bob logs in to another title on the same server and uses the same statistic name, so only
    // the title can keep ann's value off his board.
    std::string other = api.Player("bob@example.org", "OtherTitle");
    EXPECT_TRUE(Board("/backend/leaderboard", other, 0, 10).empty());
    EXPECT_EQ(Board("/backend/leaderboard", tickets[0], 0, 10).size(), 1u);
}

TEST(BackendServiceExpiry, AnExpiredSessionTicketIsRefused) {
    // Only the ticket's lifetime is shortened; the social token behind it keeps the default, so
    // the refusal comes from the ticket.
    ServerProcess server({"--ticket-lifetime", "1"});
    Api api(server);
    api.SignUp("Ann", "ann@example.org");
    std::string ticket = api.Player("ann@example.org");
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(api.Get("/backend/statistics", ticket).status, 401);
}

TEST(BackendServiceSettings, TheDefaultScoreBoundsAreWhatTheGamesQuizCanvasesCanGive) {
    // The server's copy of the game's rules: each canvas's questions and countdown, and the points a second.
    for (auto [server, canvas] : {std::pair{server::kOfflineQuiz, kOfflineCanvasTuning},
                                  std::pair{server::kDuelQuiz, kDuelCanvasTuning}}) {
        // If the game's tuning changes and the server's copy does not, the server would refuse
        // scores a player can really reach or accept ones nobody can. This comparison fails first.
        EXPECT_EQ(server.questions, static_cast<int>(canvas.MaximumQuesions));
        EXPECT_EQ(server.secondsPerQuestion, canvas.AnswerTimer);
    }
    EXPECT_EQ(server::kPointsPerSecondRight, MultiPlayerGameController::kPointsPerSecondRight);
    EXPECT_EQ(server::kPointsPerSecondWrong, MultiPlayerGameController::kPointsPerSecondWrong);
    // 25 questions x 30 seconds x 5 points gives 3750, and at 2 points lost a second the lowest is
    // -1500.
    EXPECT_EQ(server::kQuizScores.highest, 25 * 30 * 5);
    EXPECT_EQ(server::kQuizScores.lowest, -25 * 30 * 2);
    // A service built with default options must use these same bounds, so they hold without any
    // command line setting.
    EXPECT_EQ(server::BackendService::Options{}.values.highest, server::kQuizScores.highest);
}

}  // namespace
}  // namespace tallyra::test
