// The account manager's buttons on the main menu, pressed by the player against the real server: rate (and
// the results screen's), share, the score-post key, the leaderboard overlay's way back.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/Web.h"
#include "menus/DeveloperKeys.h"
#include "quiz/MultiPlayerGameController.h"
#include "services/AccountsTest.h"

namespace tallyra::test {
namespace {

using nlohmann::json;
using Event = sdk::analytics::RecordingAnalytics::Event;
using AccountButtonsTest = AccountsTest;

const char* const kStorePage = "https://play.google.com/store/apps/details?id=com.tallyra.quiz";

std::vector<json> StatisticsPosted(const RecordingProxy& proxy) {
    std::vector<json> posted;
    for (const auto& request : proxy.RequestsTo("/backend/statistics")) {
        posted.push_back(json::parse(request.body));
    }
    return posted;
}

json Posted(int value) {
    return {{"statistics", {{{"statistic_name", "Default"}, {"value", value}}}}};
}

// A quiz finished with `score`, then the results screen.
void FinishQuiz(AccountsDevice& phone, int score) {
    phone.app.Statics<MultiPlayerGameController::Shared>().Player1Score = score;
    phone.player.Load("Result");
    phone.player.Frames(1);
}

TEST_F(AccountButtonsTest, TheRateButtonsOpenTheStorePageWithTheirOwnEvents) {
    phone->OpenMenu();
    phone->player.Click("rateUs");
    FinishQuiz(*phone, 0);
    phone->Analytics().Clear();
    phone->player.Click("RateUsButton");
    EXPECT_EQ(phone->app.GetWeb().OpenedUrls(), (std::vector<std::string>{kStorePage, kStorePage}));
    EXPECT_EQ(phone->Analytics().Events(), (std::vector<Event>{{"RateUs Result Button Clicked", "24"}}));
}

TEST_F(AccountButtonsTest, TheMenusShareButtonSharesTheLinkOfTheSettings) {
    phone->LogIn("ann@example.org");
    phone->Analytics().Clear();
    proxy.Clear();
    phone->player.Click("FasebookShareButton");
    EXPECT_EQ(phone->Analytics().Events(), (std::vector<Event>{{"FasebookShareButton", "10"}}));
    ASSERT_TRUE(phone->Until([&] { return !proxy.RequestsTo("/social/me/shares").empty(); }));
    EXPECT_EQ(json::parse(proxy.RequestsTo("/social/me/shares")[0].body)["content_url"],
              "https://tallyra-quiz.example/quiz");
}

TEST_F(AccountButtonsTest, ThePKeyPostsTwentyFiveOnceLoggedIn) {
    phone->app.Statics<DeveloperKeys>().enabled = true;
    phone->OpenMenu();
    phone->player.Key(engine::Key::P);
    EXPECT_TRUE(Logged("Tallyra.UpdateStat => Not logged on PlayFab!", engine::LogLevel::Error));

    phone->LogIn("ann@example.org");
    phone->player.Key(engine::Key::P);
    ASSERT_TRUE(phone->Until([&] { return !StatisticsPosted(proxy).empty(); }));
    EXPECT_EQ(StatisticsPosted(proxy), (std::vector<json>{Posted(25)}));
}

TEST_F(AccountButtonsTest, TheOverlaysBackButtonReturnsToTheMenu) {
    phone->LogIn("ann@example.org");
    phone->player.Click("leaderBoard");
    ASSERT_TRUE(phone->player.Shown("Canvas_Leaderboard"));
    phone->player.Click("leaderboardBackButton");
    EXPECT_FALSE(phone->player.Shown("Canvas_Leaderboard"));
    EXPECT_TRUE(phone->player.Shown("Canvas_MainMenu"));
    EXPECT_EQ(phone->app.GetSceneManager().CurrentSceneName(), "MainMenu");
}

}  // namespace
}  // namespace tallyra::test
