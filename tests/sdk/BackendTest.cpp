/*
 * Runs the backend client against a real server: login, statistics, leaderboards, ranks and the
 * renewal of a ticket. A player first gets a social account, whose token then logs the backend
 * client in. Answers come through callbacks that fill local variables, and RunUntil keeps things
 * going until the awaited one is set. The tests that log in set the title id beforehand. Where a
 * call gets nullptr for its error handler, a failure shows as a wait that never ends well.
 */
#include <chrono>

#include "sdk/SdkFixture.h"
#include "sdk/backend/BackendClient.h"
#include "sdk/social/Social.h"
#include "support/ShortTickets.h"

namespace tallyra::test {
namespace {

using namespace sdk::backend;

class BackendTest : public SdkFixture {
protected:
    // The server's arguments pass through here so that a derived fixture can start the same server
    // with other settings.
    explicit BackendTest(std::vector<std::string> serverArgs = {}) : SdkFixture(std::move(serverArgs)) {
        log.SetEcho(false);
    }

    // A social account logged in through `social`, then into `backend`.
    std::string LogIn(const std::string& name, sdk::social::Social& social, BackendClient& backend) {
        bool done = false;
        // The login is nested in the account's callback because the account must exist before its
        // password can be used.
        social.CreateAccount(name, name + "@example.org", "password1", [&](const auto&) {
            social.LogInWithPassword(name + "@example.org", "password1", {"public_profile"},
                                     [&](const auto&) { done = true; });
        });
        EXPECT_TRUE(RunUntil([&] { return done; }));
        std::optional<LoginResult> login;
        backend.LoginWithSocialToken(
            {"", social.CurrentAccessToken()->tokenString, true}, [&](const LoginResult& r) { login = r; },
            [&](const BackendError& e) { ADD_FAILURE() << e.errorMessage; });
        EXPECT_TRUE(RunUntil([&] { return login.has_value(); }));
        // The user id is returned because the leaderboard tests use it as display name and to make
        // friends.
        return social.CurrentAccessToken()->userId;
    }

    // Turns a leaderboard call into a blocking one: call receives the success handler, passes it
    // to whichever board it asks for, and the wait ends when the handler has stored the page.
    template <class Call>
    std::optional<LeaderboardResult> Page(Call call) {
        std::optional<LeaderboardResult> page;
        call([&](const LeaderboardResult& r) { page = r; });
        EXPECT_TRUE(RunUntil([&] { return page.has_value(); }));
        return page;
    }
};

TEST_F(BackendTest, CallsBeforeTheLoginAnswerNotLoggedIn) {
    BackendClient backend(queue, log, Endpoint());
    std::optional<BackendError> error;
    backend.UpdateStatistics({{{"Default", 5}}}, nullptr, [&](const BackendError& e) { error = e; });
    // There is no RunUntil before this check: without a login the client must call the error
    // handler before UpdateStatistics returns.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->error, "NotLoggedIn");
}

TEST_F(BackendTest, AForgedTokenAnswersTheErrorAction) {
    BackendClient backend(queue, log, Endpoint());
    backend.SetTitleId("TQ1");
    std::optional<BackendError> error;
    backend.LoginWithSocialToken(
        {"", "forged-token", true}, [&](const auto&) { ADD_FAILURE(); },
        [&](const BackendError& e) { error = e; });
    ASSERT_TRUE(RunUntil([&] { return error.has_value(); }));
    EXPECT_EQ(error->httpCode, 401);
    EXPECT_EQ(error->error, "InvalidSocialToken");
    EXPECT_FALSE(backend.IsLoggedIn());
}

TEST_F(BackendTest, DisplayNameStatisticsBothBoardsWithPagingAndTheOwnRank) {
    // Each player has a directory of their own, so the three social logins don't share stored
    // state.
    sdk::social::Social annSocial(queue, log, Endpoint(), device.Path() / "ann");
    sdk::social::Social bobSocial(queue, log, Endpoint(), device.Path() / "bob");
    sdk::social::Social cySocial(queue, log, Endpoint(), device.Path() / "cy");
    BackendClient ann(queue, log, Endpoint()), bob(queue, log, Endpoint()), cy(queue, log, Endpoint());
    for (auto* b : {&ann, &bob, &cy}) {
        b->SetTitleId("TQ1");
    }
    std::string annId = LogIn("ann", annSocial, ann);
    std::string bobId = LogIn("bob", bobSocial, bob);
    std::string cyId = LogIn("cy", cySocial, cy);
    EXPECT_FALSE(ann.PlayerId().empty());

    int answers = 0;
    std::vector<std::pair<BackendClient*, std::pair<std::string, int>>> players = {
        {&ann, {annId, 30}}, {&bob, {bobId, 50}}, {&cy, {cyId, 70}}};
    for (auto& [backend, entry] : players) {
        backend->UpdateDisplayName(
            {entry.first}, [&](const UpdateDisplayNameResult&) { ++answers; }, nullptr);
        backend->UpdateStatistics(
            {{{"Default", entry.second}}}, [&](const UpdateStatisticsResult&) { ++answers; }, nullptr);
    }
    // Three players with two calls each make 6 answers. The boards are read only after that, since
    // a score still under way would change the order.
    ASSERT_TRUE(RunUntil([&] { return answers == 6; }));
    // Friendship is made by a server command, which needs both accounts to exist already. Cy is
    // left out, so the friends' board differs from the full one.
    ASSERT_EQ(server.RunCommand({"friends", "add", annId, bobId}), 0);

    // The numbers are the first position and the most rows wanted. Scores 70, 50 and 30 put cy at
    // 0, bob at 1 and ann at 2, so a page of two from 0 holds cy and bob.
    auto first = Page([&](auto onPage) { ann.GetLeaderboard({"Default", 0, 2}, onPage, nullptr); });
    ASSERT_EQ(first->leaderboard.size(), 2u);
    EXPECT_EQ(first->leaderboard[0].displayName, cyId);
    EXPECT_EQ(first->leaderboard[0].socialUserId, cyId);
    EXPECT_EQ(first->leaderboard[0].statValue, 70);
    EXPECT_EQ(first->leaderboard[1].displayName, bobId);
    EXPECT_EQ(first->leaderboard[1].position, 1);
    // From position 2 only ann is left, so the page is shorter than asked. Her position stays 2,
    // counted on the whole board and not within the page; from 3 on the page is empty, which is no
    // error.
    auto last = Page([&](auto onPage) { ann.GetLeaderboard({"Default", 2, 2}, onPage, nullptr); });
    ASSERT_EQ(last->leaderboard.size(), 1u);
    EXPECT_EQ(last->leaderboard[0].displayName, annId);
    EXPECT_EQ(last->leaderboard[0].position, 2);
    EXPECT_TRUE(Page([&](auto onPage) {
                    ann.GetLeaderboard({"Default", 3, 2}, onPage, nullptr);
                })->leaderboard.empty());

    auto friends = Page([&](auto onPage) {
        ann.GetFriendsLeaderboard({"Default", 0, 10, true}, onPage, nullptr);
    });
    // The friends' board holds the player as well as the friends: bob with 50, then ann with 30.
    // Without cy ann moves up from 2 to 1.
    ASSERT_EQ(friends->leaderboard.size(), 2u);
    EXPECT_EQ(friends->leaderboard[0].displayName, bobId);
    EXPECT_EQ(friends->leaderboard[1].displayName, annId);
    EXPECT_EQ(friends->leaderboard[1].position, 1);

    std::optional<PlayerRankResult> rank;
    ann.GetPlayerRank(
        {"Default", true}, [&](const PlayerRankResult& r) { rank = r; }, nullptr);
    ASSERT_TRUE(RunUntil([&] { return rank.has_value(); }));
    ASSERT_TRUE(rank->leaderboard && rank->friendsLeaderboard);
    EXPECT_EQ(rank->leaderboard->position, 2);
    EXPECT_EQ(rank->leaderboard->statValue, 30);
    EXPECT_EQ(rank->friendsLeaderboard->position, 1);
    // Cleared so that the next wait can't end at once on the previous answer.
    rank.reset();
    ann.GetPlayerRank(
        {"Unplayed", true}, [&](const PlayerRankResult& r) { rank = r; }, nullptr);
    ASSERT_TRUE(RunUntil([&] { return rank.has_value(); }));
    // A statistic nobody has posted is answered as a success with both ranks unset, so a caller
    // must test each before reading it.
    EXPECT_FALSE(rank->leaderboard || rank->friendsLeaderboard);

    std::optional<BackendError> error;
    // Asking for 0 rows is refused by the server, and the error's details name the field at fault.
    ann.GetLeaderboard({"Default", 0, 0}, nullptr, [&](const BackendError& e) { error = e; });
    ASSERT_TRUE(RunUntil([&] { return error.has_value(); }));
    EXPECT_EQ(error->httpCode, 400);
    ASSERT_EQ(error->errorDetails.size(), 1u);
    EXPECT_EQ(error->errorDetails[0].first, "max_results_count");
}

// Tickets that live a few seconds, so a test can outwait one (support/ShortTickets.h).
class ShortTicketTest : public BackendTest {
protected:
    ShortTicketTest() : BackendTest(ShortTicketArgs()) {}
};

TEST_F(ShortTicketTest, AnExpiredTicketIsRenewedOnceAndARevokedLoginGivesTheFirstRefusal) {
    sdk::social::Social social(queue, log, Endpoint(), device.Path());
    BackendClient backend(queue, log, Endpoint());
    backend.SetTitleId("TQ1");
    LogIn("ann", social, backend);
    OutwaitAShortTicket();
    bool posted = false;
    backend.UpdateStatistics(
        {{{"Default", 5}}}, [&](const auto&) { posted = true; },
        [&](const BackendError& e) { ADD_FAILURE() << e.errorMessage; });
    ASSERT_TRUE(RunUntil([&] { return posted; }));
    // The post would also succeed on a ticket that had not expired; the log line proves that the
    // renewal took place.
    EXPECT_TRUE(log.Contains("Backend: the session ticket has expired; logging in again"));

    // Logged out on the server meanwhile: the renewal is refused and the call fails once, as it was refused.
    social.LogOut();
    // The renewal above brought a fresh ticket, so this one has to be outwaited too before the
    // client tries to renew again.
    OutwaitAShortTicket();
    std::vector<BackendError> errors;
    backend.UpdateStatistics(
        {{{"Default", 6}}}, [&](const auto&) { ADD_FAILURE() << "posted without a login"; },
        [&](const BackendError& e) { errors.push_back(e); });
    ASSERT_TRUE(RunUntil([&] { return !errors.empty(); }));
    // The condition never holds, so this simply runs for a second, leaving time for a second error
    // callback to arrive and be counted.
    RunUntil([] { return false; }, std::chrono::seconds(1));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].httpCode, 401);
    // This is the refusal of the statistics call itself. A refused social token has another name,
    // InvalidSocialToken, as the forged token's test shows.
    EXPECT_EQ(errors[0].error, "Unauthorized");
}

}  // namespace
}  // namespace tallyra::test
