// A login the device keeps outlives what the network does to it while the game runs: an expired backend
// ticket is renewed with the kept social token, and a server that was down at the start is tried again in
// the background until it answers.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/Time.h"
#include "services/AccountsDevice.h"
#include "services/RecordingProxy.h"
#include "services/ServerWorld.h"
#include "support/ServerProcess.h"
#include "support/ShortTickets.h"
#include "support/TcpProxy.h"
#include "support/TempDir.h"

namespace tallyra::test {
namespace {

TEST(KeptLogin, AScorePostedAfterTheTicketExpiredLandsOnTheBoard) {
    ServerProcess server(ShortTicketArgs());
    RecordingProxy proxy(server);
    ServerWorld world(server);
    world.SignUp("Ann Lee", "ann@example.org");
    TempDir dir;
    AccountsDevice phone(proxy, dir.Path());
    phone.LogIn("ann@example.org");
    OutwaitAShortTicket();

    phone.Manager().UpdateStat("Default", 42);
    ASSERT_TRUE(phone.Until([&] { return phone.app.GetLog().Contains("Tallyra.UpdateStat => Success!"); }));
    std::vector<sdk::backend::LeaderboardEntry> board;
    bool answered = false;
    phone.Manager().GetLeaderboard(
        "Default", false, 10,
        [&](const sdk::backend::LeaderboardResult& result) {
            board = result.leaderboard;
            answered = true;
        },
        0);
    ASSERT_TRUE(phone.Until([&] { return answered; }));
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].statValue, 42);
    EXPECT_EQ(board[0].playerId, phone.Manager().PlayFabUserId);
    EXPECT_EQ(phone.dialog->openings.size(), 1u) << "the password was asked for once, at the first login";
    for (const auto& line : phone.app.GetLog().Lines()) {
        EXPECT_EQ(line.text.find("Tallyra.PlayFabErrorCallback"), std::string::npos) << line.text;
    }
}

// While the server cannot confirm the kept login, the game asks again less and less often: after 1, 2,
// 4... seconds of game time, so k questions take at least 2^(k-1) - 1 seconds after the first.
TEST(KeptLogin, AnUnconfirmedLoginIsAskedAboutAgainWithBackoff) {
    ServerProcess server;
    RecordingProxy proxy(server);
    ServerWorld world(server);
    world.SignUp("Ann Lee", "ann@example.org");
    TempDir dir;
    {
        AccountsDevice first(proxy, dir.Path());
        first.LogIn("ann@example.org");
    }
    proxy.Answer("/social/token", 503, R"({"error":"Unavailable","message":"down for a while"})",
                 "application/json");
    proxy.Clear();
    AccountsDevice phone(proxy, dir.Path());
    phone.OpenMenu();
    phone.Settle(3);
    const double elapsed = phone.app.GetTime().Now();
    const auto asked = static_cast<double>(proxy.RequestsTo("/social/token").size());
    EXPECT_GE(asked, 3) << "the start's check and at least two more over " << elapsed << " s";
    EXPECT_LE(asked - 1, 1 + std::log2(elapsed + 1)) << "over " << elapsed << " s";
    EXPECT_TRUE(phone.player.Shown("LogInButton"));
    EXPECT_TRUE(phone.dialog->openings.empty());
}

// A phone with a kept login whose server is down when the game starts, through a link that reaches
// whichever server runs.
class ServerDownAtStart : public ::testing::Test {
protected:
    ServerDownAtStart() {
        world.SignUp("Ann Lee", "ann@example.org");
        {
            AccountsDevice first(link.Host(), link.Port(), dir.Path());
            first.LogIn("ann@example.org");
        }
        server.Stop();
        phone = std::make_unique<AccountsDevice>(link.Host(), link.Port(), dir.Path());
        phone->OpenMenu();
        phone->Settle(1);
        EXPECT_TRUE(phone->player.Shown("LogInButton"));
        EXPECT_FALSE(phone->Manager().IsLoggedOnFacebook);
    }

    // The server comes back, as a server that was restarted does: its data kept, on a new port.
    void ServerReturns() {
        server.Restart();
        link.SetUpstream(server.Host(), server.HttpPort());
    }

    ServerProcess server;
    ServerWorld world{server};
    TcpProxy link{server.Host(), server.HttpPort()};
    TempDir dir;
    std::unique_ptr<AccountsDevice> phone;
};

TEST_F(ServerDownAtStart, TheGameLogsInByItselfOnceTheServerAnswers) {
    ServerReturns();
    // The tries back off to one a minute of game time; the virtual clock runs ahead of the wall's.
    ASSERT_TRUE(phone->Until([&] { return phone->player.Shown("NameButton"); }, 60));
    EXPECT_FALSE(phone->player.Shown("LogInButton"));
    ASSERT_TRUE(phone->Until([&] { return phone->player.Text("NameText") == "Ann Lee"; }));
    EXPECT_TRUE(phone->Manager().IsLoggedOnPlayFab);
    EXPECT_TRUE(phone->dialog->openings.empty()) << "no password was asked for";
}

TEST_F(ServerDownAtStart, TheLeaderboardTakesTheKeptLoginWithoutAskingForThePassword) {
    ServerReturns();
    phone->player.Click("leaderBoard");
    ASSERT_TRUE(phone->Until([&] { return phone->player.Shown("LeaderboardSceneObject"); }));
    EXPECT_TRUE(phone->dialog->openings.empty());
}

}  // namespace
}  // namespace tallyra::test
