// The results screen with the player's accounts on the real server: the best score posted while logged in,
// the local slot under the social name and picture, and sharing.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/Prefs.h"
#include "engine/ui/Image.h"
#include "menus/GameControllerResult.h"
#include "quiz/MultiPlayerGameController.h"
#include "services/AccountsTest.h"

namespace tallyra::test {
namespace {

using Event = sdk::analytics::RecordingAnalytics::Event;

class ResultAccountsTest : public AccountsTest {
protected:
    ResultAccountsTest() {
        auto& results = phone->app.Statics<MultiPlayerGameController::Shared>();
        results.Player1Name = "Ada";
    }

    // A solo quiz ended with `score`, then the results screen.
    void Finish(int score) {
        phone->app.GetPrefs().SetString("GameMode", "Solo");
        phone->app.Statics<MultiPlayerGameController::Shared>().Player1Score = score;
        phone->player.Load("Result");
        phone->player.Frames(1);
    }

    // The values posted to the score statistic so far, in order.
    std::vector<int> Posted() {
        std::vector<int> values;
        for (const auto& request : proxy.RequestsTo("/backend/statistics")) {
            const auto sent = nlohmann::json::parse(request.body);
            for (const auto& stat : sent["statistics"]) {
                EXPECT_EQ(stat["statistic_name"], "Default");
                values.push_back(stat["value"]);
            }
        }
        return values;
    }
    bool PostedAfterAWhile(size_t count) {
        return phone->Until([&] { return proxy.RequestsTo("/backend/statistics").size() >= count; });
    }
};

TEST_F(ResultAccountsTest, KeepsTheBestScoreOnTheDeviceAndPostsEachQuizsScoreWhileLoggedIn) {
    // Not logged in: kept on the device, nothing posted, the quiz's name and the scene's portrait shown.
    phone->OpenMenu();
    Finish(12);
    const auto scenePortrait = phone->On<engine::Image>("Position1Image").sprite;
    phone->Settle(0.3);
    EXPECT_EQ(phone->app.GetPrefs().GetInt("playerHighScore"), 12);
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(phone->player.Text("Position1NameText"), "Ada");
    EXPECT_NE(scenePortrait, nullptr);

    phone->LogIn("ann@example.org");
    proxy.Clear();
    Finish(5);
    ASSERT_TRUE(PostedAfterAWhile(1));
    EXPECT_EQ(phone->app.GetPrefs().GetInt("playerHighScore"), 12);
    EXPECT_EQ(phone->player.Text("Position1NameText"), "Ann Lee");
    EXPECT_EQ(phone->On<engine::Image>("Position1Image").sprite, phone->Manager().FacebookUserPictureSprite);

    Finish(20);
    ASSERT_TRUE(PostedAfterAWhile(2));
    // The device's 12 was reached before this login: only the quizzes played under it are posted.
    EXPECT_EQ(Posted(), (std::vector<int>{5, 20}));
    EXPECT_EQ(phone->app.GetPrefs().GetInt("playerHighScore"), 20);
    ASSERT_TRUE(phone->Until([&] {
        return phone->app.GetLog().Contains("Tallyra.UpdateStat => Success! (Statistic 'Default', value 20)");
    }));
}

TEST_F(ResultAccountsTest, ShareWhileLoggedInPostsTheLinkAtOnce) {
    phone->LogIn("ann@example.org");
    Finish(10);
    proxy.Clear();
    phone->player.Click("shareButton");
    EXPECT_EQ(phone->Analytics().Events().back(), (Event{"Facebook Share Button Click", "25"}));
    ASSERT_TRUE(phone->Until([&] { return !proxy.RequestsTo("/social/me/shares").empty(); }));
    EXPECT_EQ(phone->dialog->openings.size(), 1u) << "no second login";
    EXPECT_FALSE(phone->Manager().shareflag);
}

TEST_F(ResultAccountsTest, ShareWithoutALoginLogsInFirstAndThenShares) {
    phone->OpenMenu();
    phone->Settle(0.2);
    Finish(10);
    phone->dialog->answer = TestLoginDialog::Credentials{"ann@example.org", "password1"};
    phone->player.Click("shareButton");
    ASSERT_EQ(phone->dialog->openings.size(), 1u);
    ASSERT_TRUE(phone->Until([&] { return !proxy.RequestsTo("/social/me/shares").empty(); }));
    EXPECT_EQ(nlohmann::json::parse(proxy.RequestsTo("/social/me/shares")[0].body)["content_url"],
              "https://tallyra-quiz.example/quiz");
    EXPECT_FALSE(phone->Manager().shareflag);
    EXPECT_EQ(phone->app.GetSceneManager().CurrentScene().Name(), "Result");
}

TEST_F(ResultAccountsTest, ShareWithoutATitleIdOnlyLogsIt) {
    phone->Manager()._playFabTitleId.clear();
    phone->OpenMenu();
    Finish(10);
    phone->player.Click("shareButton");
    EXPECT_TRUE(Logged("PlayFabTitleId is null.", engine::LogLevel::Error));
    EXPECT_TRUE(phone->dialog->openings.empty());
    EXPECT_TRUE(phone->Manager().shareflag);
    phone->Settle(0.2);
    EXPECT_TRUE(proxy.RequestsTo("/social/me/shares").empty());
}

TEST_F(ResultAccountsTest, ADevicesHighScoreIsNeverPostedForTheNextAccount) {
    // Bob plays on this phone, logs out and plays his best, 1450, while logged out: it is kept on the phone
    // and posted for nobody.
    world.SignUp("Bob Ray", "bob@example.org");
    phone->LogIn("bob@example.org");
    phone->Manager().LogOutFacebook();
    Finish(1450);
    phone->Settle(0.3);
    EXPECT_EQ(phone->app.GetPrefs().GetInt("playerHighScore"), 1450);
    EXPECT_TRUE(Posted().empty());

    // Eve logs in on the same phone and scores -580: that is what the board gets for her.
    const std::string eve = world.SignUp("Eve Moss", "eve@example.org");
    phone->LogIn("eve@example.org");
    proxy.Clear();
    Finish(-580);
    ASSERT_TRUE(PostedAfterAWhile(1));
    EXPECT_EQ(Posted(), (std::vector<int>{-580}));

    // Another player's phone reads the board: Eve stands at -580.
    TempDir otherDir;
    AccountsDevice other(proxy, otherDir.Path());
    world.SignUp("Cy Fox", "cy@example.org");
    other.LogIn("cy@example.org");
    std::vector<sdk::backend::LeaderboardEntry> board;
    other.Manager().GetLeaderboard(
        "Default", false, 10, [&](const auto& page) { board = page.leaderboard; }, 0);
    ASSERT_TRUE(other.Until([&] { return !board.empty(); }));
    auto found =
        std::find_if(board.begin(), board.end(), [&](const auto& e) { return e.socialUserId == eve; });
    ASSERT_NE(found, board.end());
    EXPECT_EQ(found->statValue, -580);
}

}  // namespace
}  // namespace tallyra::test
