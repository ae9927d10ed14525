// The leaderboard overlay of the main menu, played: pages, ranks, names and pictures, the filter.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "engine/Input.h"
#include "engine/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "menus/GameControllerMainMenu.h"
#include "services/AccountsTest.h"
#include "services/LeaderboardMenu.h"
#include "support/MathPrinters.h"

namespace tallyra::test {
namespace {

using nlohmann::json;

class LeaderboardScreenTest : public AccountsTest {
protected:
    // Four players on the board: Bob 40, Cy 30, Ann 20, Dee 10; Cy is Ann's friend.
    void SetUp() override {
        bob = world.Player("Bob Ray", "bob@example.org", 40);
        cy = world.Player("Cy Fox", "cy@example.org", 30);
        dee = world.Player("Dee Oak", "dee@example.org", 10);
        world.Befriend(annId, cy);
        phone->LogIn("ann@example.org");
        phone->Manager().UpdateStat("Default", 20);
        ASSERT_TRUE(
            phone->Until([&] { return phone->app.GetLog().Contains("Tallyra.UpdateStat => Success!"); }));
        // Pages of two, in a list that shows two rows less a little, so two rows can scroll.
        Board()._maxResultsCount = 2;
        phone->app.GetSceneManager()
            .FindAny("LeaderboardScrollView")
            ->GetComponent<engine::RectTransform>()
            ->sizeDelta.y = 300;
        proxy.Clear();
    }

    LeaderboardMenu& Board() { return phone->On<LeaderboardMenu>("LeaderboardSceneObject"); }

    int Rows() {
        int rows = 0;
        for (engine::Object* row : Board()._leaderboardEntryParent->Children()) {
            rows += row->ActiveSelf() && !row->DestroyRequested();
        }
        return rows;
    }

    std::string Row(int n, const char* part) { return phone->player.Text(part + std::to_string(n)); }

    // The player turns the wheel over the list up to its top, then down as far as it goes.
    void ScrollToTheBottom() {
        engine::Object& view = phone->player.Element("LeaderboardScrollView");
        phone->app.GetInput().PointerMove(engine::RectTransform::Place(view).rect.Center());
        phone->app.GetInput().Wheel(100);
        phone->player.Frames(1);
        phone->app.GetInput().Wheel(-100);
        phone->player.Frames(1);
    }

    std::vector<json> BoardRequests() {
        std::vector<json> asked;
        for (const auto& request : proxy.Requests()) {
            if (request.target == "/backend/leaderboard" ||
                request.target == "/backend/friends-leaderboard") {
                json body = json::parse(request.body);
                body["friends"] = request.target == "/backend/friends-leaderboard";
                asked.push_back(body);
            }
        }
        return asked;
    }

    std::string bob, cy, dee;
};

TEST_F(LeaderboardScreenTest, ThePanelOpensOnTheFirstGlobalPageWithNamesPicturesAndRankColours) {
    phone->player.Click("leaderBoard");
    EXPECT_TRUE(phone->player.Shown("Canvas_Leaderboard"));
    EXPECT_FALSE(phone->player.Shown("Canvas_MainMenu"));
    ASSERT_TRUE(phone->Until([&] { return Rows() == 2 && Row(2, "UserNameText") == "Cy Fox"; }));
    EXPECT_EQ(Row(1, "UserPositionText"), "1");
    EXPECT_EQ(Row(1, "UserNameText"), "Bob Ray");
    EXPECT_EQ(Row(1, "UserScoreText"), "40");
    EXPECT_EQ(Row(2, "UserScoreText"), "30");
    // Other players' pictures are asked for at 100 x 100 by their social id.
    ASSERT_TRUE(phone->Until([&] { return !proxy.RequestsTo("/social/graph/" + cy + "/picture").empty(); }));
    EXPECT_EQ(proxy.RequestsTo("/social/graph/" + bob + "/picture").at(0).target,
              "/social/graph/" + bob + "/picture?type=square&height=100&width=100");
    ASSERT_TRUE(
        phone->Until([&] { return phone->On<engine::Image>("UserPicture1").sprite->Rect().width == 100; }));
    EXPECT_EQ(phone->player.Tint("UserPositionBox1"), (engine::Color{1, 0.84f, 0, 1}));
    EXPECT_EQ(phone->player.Tint("UserPositionBox2"), (engine::Color{0.75f, 0.75f, 0.78f, 1}));
    EXPECT_EQ(
        BoardRequests(),
        (std::vector<json>{json::parse(
            R"({"statistic_name":"Default","start_position":0,"max_results_count":2,"friends":false})")}));
}

TEST_F(LeaderboardScreenTest, AFullPagePagesOnUntilAnEmptyPageEndsIt) {
    phone->player.Click("leaderBoard");
    ASSERT_TRUE(phone->Until([&] { return Rows() == 2; }));
    ScrollToTheBottom();
    ASSERT_TRUE(phone->Until([&] { return Rows() == 4; }));
    // Ann's own row: the name and picture the manager holds, and no graph query about her.
    EXPECT_EQ(Row(3, "UserPositionText"), "3");
    EXPECT_EQ(Row(3, "UserNameText"), "Ann Lee");
    EXPECT_EQ(phone->On<engine::Image>("UserPicture3").sprite, phone->Manager().FacebookUserPictureSprite);
    EXPECT_EQ(Row(4, "UserScoreText"), "10");
    EXPECT_EQ(phone->player.Tint("UserPositionBox3"), (engine::Color{0.8f, 0.5f, 0.2f, 1}));
    EXPECT_EQ(phone->player.Tint("UserPositionBox4"), (engine::Color{0.25f, 0.22f, 0.5f, 1}))
        << "the template's";
    ASSERT_TRUE(phone->Until([&] { return Row(4, "UserNameText") == "Dee Oak"; }));
    phone->Settle(0.2);
    for (const auto& request : proxy.RequestsTo("/social/graph/")) {
        EXPECT_EQ(request.target.find("/social/graph/" + annId), std::string::npos) << request.target;
    }

    ScrollToTheBottom();
    ASSERT_TRUE(phone->Until([&] { return BoardRequests().size() == 3 && !Board()._canLoadMoreEntries; }));
    EXPECT_EQ(BoardRequests()[1]["start_position"], 2);
    EXPECT_EQ(BoardRequests()[2]["start_position"], 4);
    EXPECT_EQ(Rows(), 4);
    EXPECT_TRUE(phone->app.GetLog().Contains(
        "Tallyra.GetLeaderboard => Success! (Statistic 'Default', Global, 0 items found)"));
    // Paging has ended: the bottom asks for nothing more.
    phone->Settle(0.1);
    ScrollToTheBottom();
    phone->Settle(0.2);
    EXPECT_EQ(BoardRequests().size(), 3u);
}

TEST_F(LeaderboardScreenTest, TheOwnRowShowsThePlayersRankOnTheChosenBoard) {
    auto own = [&](const char* part) { return phone->player.Text(std::string(part) + "Own"); };
    EXPECT_FALSE(phone->player.Shown("OwnRankRow"));
    phone->player.Click("leaderBoard");
    // Ann is third of four, though the first page of two does not hold her.
    ASSERT_TRUE(phone->Until([&] { return phone->player.Shown("OwnRankRow") && Rows() == 2; }));
    EXPECT_EQ(own("UserPositionText"), "3");
    EXPECT_EQ(own("UserScoreText"), "20");
    EXPECT_EQ(own("UserNameText"), "Ann Lee");
    EXPECT_EQ(phone->On<engine::Image>("UserPictureOwn").sprite, phone->Manager().FacebookUserPictureSprite);
    EXPECT_EQ(phone->player.Tint("UserPositionBoxOwn"), (engine::Color{0.8f, 0.5f, 0.2f, 1}));
    EXPECT_TRUE(phone->Until([&] { return Row(2, "UserNameText") == "Cy Fox"; }))
        << "the list pages as before";

    // Among Ann and her friend Cy, Ann is second.
    phone->player.Slide("LeaderboardFilter", 0);
    ASSERT_TRUE(
        phone->Until([&] { return phone->player.Shown("OwnRankRow") && own("UserPositionText") == "2"; }));

    // A new player passes Ann: the panel opened again shows her a place lower.
    world.Player("Eve Ash", "eve@example.org", 25);
    phone->OpenMenu();
    phone->player.Click("leaderBoard");
    ASSERT_TRUE(
        phone->Until([&] { return phone->player.Shown("OwnRankRow") && own("UserPositionText") == "4"; }));
    EXPECT_EQ(own("UserScoreText"), "20");
}

TEST_F(LeaderboardScreenTest, WithoutItsRankTheOwnRowStaysHiddenAndThePlayerIsInTheListAsEver) {
    // The backend cannot answer the rank (as when it cannot be reached); the pages still come.
    proxy.Answer("/backend/rank", 503, R"({"error":"Busy","error_message":"no store connection is free"})",
                 "application/json");
    phone->player.Click("leaderBoard");
    ASSERT_TRUE(phone->Until([&] { return Rows() == 2 && !proxy.RequestsTo("/backend/rank").empty(); }));
    ScrollToTheBottom();
    ASSERT_TRUE(phone->Until([&] { return Rows() == 4; }));
    EXPECT_EQ(Row(3, "UserPositionText"), "3");
    EXPECT_EQ(Row(3, "UserNameText"), "Ann Lee");
    phone->Settle(0.2);
    EXPECT_FALSE(phone->player.Shown("OwnRankRow"));
}

TEST_F(LeaderboardScreenTest, TheFilterRestartsEachBoardAtRankOne) {
    phone->player.Click("leaderBoard");
    ASSERT_TRUE(phone->Until([&] { return Rows() == 2; }));
    ScrollToTheBottom();
    ASSERT_TRUE(phone->Until([&] { return Rows() == 4; }));

    phone->player.Slide("LeaderboardFilter", 0);
    EXPECT_FALSE(phone->player.Interactable("LeaderboardFilter")) << "until the page is in";
    ASSERT_TRUE(phone->Until([&] { return Rows() == 2 && phone->player.Interactable("LeaderboardFilter"); }));
    EXPECT_EQ(Row(1, "UserPositionText"), "1");
    EXPECT_EQ(Row(2, "UserNameText"), "Ann Lee");
    ASSERT_TRUE(phone->Until([&] { return Row(1, "UserNameText") == "Cy Fox"; }));
    EXPECT_EQ(BoardRequests().back(),
              json::parse(R"({"statistic_name":"Default","start_position":0,"max_results_count":2,)"
                          R"("include_social_friends":true,"friends":true})"));
    // The friends board of two is a full page: the bottom asks for the page after it, of friends.
    ScrollToTheBottom();
    ASSERT_TRUE(phone->Until([&] { return BoardRequests().back()["start_position"] == 2; }));
    EXPECT_EQ(BoardRequests().back()["friends"], true);

    phone->player.Slide("LeaderboardFilter", 1);
    ASSERT_TRUE(phone->Until([&] { return Rows() == 2 && Row(1, "UserNameText") == "Bob Ray"; }));
    EXPECT_EQ(Row(1, "UserPositionText"), "1");
    EXPECT_EQ(BoardRequests().back()["friends"], false);
    EXPECT_EQ(BoardRequests().back()["start_position"], 0);
}

// The daily quiz's board of the day the game's clock says, beside the score boards: ranks from 1, paging, the
// player's own rank, the filter's friends; "All time" and a new opening go back to the score board.
TEST_F(LeaderboardScreenTest, TheDailyButtonShowsTodaysDailyBoardWithTheOwnRank) {
    // 25 December 2026, 23:30 UTC: the day's board is "Daily-2026-12-25".
    phone->app.Statics<GameControllerMainMenu::Clock>().now = [] { return std::time_t{1798241400}; };
    world.Score("bob@example.org", "Daily-2026-12-25", 300);
    world.Score("ann@example.org", "Daily-2026-12-25", 200);
    world.Score("dee@example.org", "Daily-2026-12-25", 100);
    // Cy played the day before and the day after only.
    world.Score("cy@example.org", "Daily-2026-12-24", 900);
    world.Score("cy@example.org", "Daily-2026-12-26", 800);
    auto own = [&](const char* part) { return phone->player.Text(std::string(part) + "Own"); };

    phone->player.Click("leaderBoard");
    ASSERT_TRUE(phone->Until([&] { return Rows() == 2 && phone->player.Shown("OwnRankRow"); }));
    EXPECT_EQ(phone->player.Text("leaderboardDailyButton"), "Daily");
    phone->player.Click("leaderboardDailyButton");
    EXPECT_FALSE(phone->player.Interactable("leaderboardDailyButton")) << "until the page is in";
    ASSERT_TRUE(phone->Until([&] {
        return Rows() == 2 && Row(1, "UserNameText") == "Bob Ray" && phone->player.Shown("OwnRankRow") &&
               phone->player.Interactable("leaderboardDailyButton");
    }));
    EXPECT_EQ(phone->player.Text("LeaderboardTitle"), "Daily quiz 2026-12-25");
    EXPECT_EQ(phone->player.Text("leaderboardDailyButton"), "All time");
    EXPECT_EQ(Row(1, "UserPositionText"), "1");
    EXPECT_EQ(Row(1, "UserScoreText"), "300");
    EXPECT_EQ(Row(2, "UserNameText"), "Ann Lee");
    EXPECT_EQ(Row(2, "UserScoreText"), "200");
    EXPECT_EQ(own("UserPositionText"), "2");
    EXPECT_EQ(own("UserScoreText"), "200");
    EXPECT_EQ(BoardRequests().back(),
              json::parse(R"({"statistic_name":"Daily-2026-12-25","start_position":0,"max_results_count":2,)"
                          R"("friends":false})"));
    ScrollToTheBottom();
    ASSERT_TRUE(phone->Until([&] { return Rows() == 3 && Row(3, "UserNameText") == "Dee Oak"; }));
    EXPECT_EQ(Row(3, "UserPositionText"), "3");
    EXPECT_EQ(BoardRequests().back()["statistic_name"], "Daily-2026-12-25");
    EXPECT_EQ(BoardRequests().back()["start_position"], 2);

    // Among Ann and her friend Cy, who has not played today, Ann is first.
    phone->player.Slide("LeaderboardFilter", 0);
    ASSERT_TRUE(phone->Until([&] {
        return Rows() == 1 && phone->player.Shown("OwnRankRow") && own("UserPositionText") == "1" &&
               phone->player.Interactable("LeaderboardFilter");
    }));
    EXPECT_EQ(Row(1, "UserNameText"), "Ann Lee");
    EXPECT_EQ(BoardRequests().back()["statistic_name"], "Daily-2026-12-25");
    EXPECT_EQ(BoardRequests().back()["friends"], true);

    // "All time": the score board of friends, as the filter stands.
    phone->player.Click("leaderboardDailyButton");
    ASSERT_TRUE(phone->Until([&] { return Rows() == 2 && Row(1, "UserNameText") == "Cy Fox"; }));
    EXPECT_EQ(phone->player.Text("LeaderboardTitle"), "Leaderboard");
    EXPECT_EQ(phone->player.Text("leaderboardDailyButton"), "Daily");
    EXPECT_EQ(BoardRequests().back()["statistic_name"], "Default");

    // Opened again from the daily board, the panel shows the global score board.
    phone->player.Click("leaderboardDailyButton");
    ASSERT_TRUE(phone->Until([&] { return phone->player.Text("LeaderboardTitle") != "Leaderboard"; }));
    phone->OpenMenu();
    Board()._maxResultsCount = 2;
    phone->player.Click("leaderBoard");
    ASSERT_TRUE(phone->Until([&] { return Rows() == 2 && Row(1, "UserNameText") == "Bob Ray"; }));
    EXPECT_EQ(Row(1, "UserScoreText"), "40");
    EXPECT_EQ(phone->player.Text("LeaderboardTitle"), "Leaderboard");
    EXPECT_EQ(BoardRequests().back()["statistic_name"], "Default");
    EXPECT_EQ(BoardRequests().back()["friends"], false);
}

// Without a backend login the daily button, like the filter, loads nothing.
TEST_F(LeaderboardScreenTest, WithoutABackendLoginTheDailyButtonLoadsNothing) {
    phone->player.Click("LogoutButton");
    ASSERT_FALSE(phone->Manager().IsLoggedOnPlayFab);
    phone->player.Load("02_LeaderboardMenu");
    phone->Settle(0.2);
    phone->player.Click("leaderboardDailyButton");
    phone->Settle(0.3);
    EXPECT_TRUE(BoardRequests().empty());
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(phone->player.Text("LeaderboardTitle"), "Leaderboard");
}

TEST_F(LeaderboardScreenTest, NamesAndPicturesThatComeAfterAClearTouchNoRow) {
    // Bob's name and picture answer late; by then the filter has cleared his row.
    proxy.Delay("/social/graph/" + bob, 1.0, /*prefix=*/true);
    phone->player.Click("leaderBoard");
    ASSERT_TRUE(
        phone->Until([&] { return Rows() == 2 && !proxy.RequestsTo("/social/graph/" + bob).empty(); }));
    phone->player.Slide("LeaderboardFilter", 0);
    ASSERT_TRUE(phone->Until([&] {
        return Rows() == 2 && Row(1, "UserNameText") == "Cy Fox" &&
               phone->On<engine::Image>("UserPicture1").sprite->Rect().width == 100;
    }));
    const std::shared_ptr<engine::Sprite> cyPicture = phone->On<engine::Image>("UserPicture1").sprite;
    phone->Settle(1.5);
    EXPECT_EQ(Row(1, "UserNameText"), "Cy Fox");
    EXPECT_EQ(Row(2, "UserNameText"), "Ann Lee");
    EXPECT_EQ(phone->On<engine::Image>("UserPicture1").sprite, cyPicture);
    EXPECT_EQ(phone->On<engine::Image>("UserPicture2").sprite, phone->Manager().FacebookUserPictureSprite);
}

TEST_F(LeaderboardScreenTest, ThePanelOpenedAgainStartsFromTheTopOfTheGlobalBoard) {
    phone->player.Click("leaderBoard");
    ASSERT_TRUE(phone->Until([&] { return Rows() == 2; }));
    phone->player.Slide("LeaderboardFilter", 0);
    ASSERT_TRUE(phone->Until([&] { return Rows() == 2 && phone->player.Interactable("LeaderboardFilter"); }));
    phone->OpenMenu();
    Board()._maxResultsCount = 2;
    phone->player.Click("leaderBoard");
    ASSERT_TRUE(phone->Until([&] { return Rows() == 2; }));
    EXPECT_EQ(BoardRequests().back()["friends"], false);
    EXPECT_EQ(BoardRequests().back()["start_position"], 0);
}

TEST_F(LeaderboardScreenTest, TheSceneOfItsOwnStaysEmptyUntilTheFilterMoves) {
    phone->player.Load("02_LeaderboardMenu");
    phone->Settle(0.2);
    EXPECT_TRUE(BoardRequests().empty());
    EXPECT_EQ(Rows(), 0);
    phone->player.Slide("LeaderboardFilter", 0);
    ASSERT_TRUE(phone->Until([&] { return Rows() == 2; }));
    EXPECT_EQ(BoardRequests().back()["friends"], true);
    phone->player.Click("leaderboardBackButton");
    phone->player.UntilScene("MainMenu");
}

TEST_F(LeaderboardScreenTest, RowsAreLookedUpByTheSocialIdOfEachEntryWhateverItsDisplayName) {
    // Display names as a cheat would have stored them before the server set them: Bob's reads "me", Cy's
    // reads Ann's id. The rows still show Bob and Cy, looked up by their own ids.
    sqlite3* store = nullptr;
    ASSERT_EQ(sqlite3_open(server.StoreFile().c_str(), &store), SQLITE_OK);
    sqlite3_busy_timeout(store, 5000);
    const std::string forge = "UPDATE backend_players SET display_name = 'me' WHERE social_user_id = " + bob +
                              "; UPDATE backend_players SET display_name = '" + annId +
                              "' WHERE social_user_id = " + cy;
    EXPECT_EQ(sqlite3_exec(store, forge.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(store);

    phone->player.Click("leaderBoard");
    ASSERT_TRUE(phone->Until([&] {
        return Rows() == 2 && Row(1, "UserNameText") == "Bob Ray" && Row(2, "UserNameText") == "Cy Fox";
    }));
    ASSERT_TRUE(phone->Until([&] { return !proxy.RequestsTo("/social/graph/" + cy + "/picture").empty(); }));
    EXPECT_FALSE(proxy.RequestsTo("/social/graph/" + bob + "/picture").empty());
    EXPECT_TRUE(proxy.RequestsTo("/social/graph/me").empty());
    EXPECT_NE(phone->On<engine::Image>("UserPicture2").sprite, phone->Manager().FacebookUserPictureSprite);
}

}  // namespace
}  // namespace tallyra::test
