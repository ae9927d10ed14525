// What the account manager sends the real server and reads back: boards, pictures, and the flags a login
// serves when the own picture arrives.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/Texture.h"
#include "engine/Web.h"
#include "services/AccountsTest.h"

namespace tallyra::test {
namespace {

using nlohmann::json;
using AccountManagerTest = AccountsTest;

TEST_F(AccountManagerTest, GlobalAndFriendsBoardsAreAskedAlikeBarTheFriendsOption) {
    std::string bob = world.Player("Bob Ray", "bob@example.org", 30);
    std::string cy = world.Player("Cy Fox", "cy@example.org", 20);
    world.Player("Dee Oak", "dee@example.org", 10);
    world.Befriend(annId, cy);
    phone->LogIn("ann@example.org");
    phone->Manager().UpdateStat("Default", 15);
    ASSERT_TRUE(phone->Until([&] { return phone->app.GetLog().Contains("Tallyra.UpdateStat => Success!"); }));

    proxy.Clear();
    std::vector<sdk::backend::LeaderboardEntry> global, friends;
    bool globalLoggedFirst = true;
    phone->Manager().GetLeaderboard(
        "Default", false, 2,
        [&](const sdk::backend::LeaderboardResult& page) {
            global = page.leaderboard;
            globalLoggedFirst = phone->app.GetLog().Contains("Global, 2 items found");
        },
        1);
    phone->Manager().GetLeaderboard(
        "Default", true, 2, [&](const auto& page) { friends = page.leaderboard; }, 1);
    ASSERT_TRUE(phone->Until([&] { return phone->app.GetLog().Contains("Friends, 1 items found"); }));
    EXPECT_FALSE(globalLoggedFirst) << "the caller's action runs before the success line";
    EXPECT_TRUE(phone->app.GetLog().Contains(
        "Tallyra.GetLeaderboard => Success! (Statistic 'Default', Global, 2 items found)"));
    EXPECT_TRUE(phone->app.GetLog().Contains(
        "Tallyra.GetLeaderboard => Success! (Statistic 'Default', Friends, 1 items found)"));

    json globalAsked = json::parse(proxy.RequestsTo("/backend/leaderboard").at(0).body);
    json friendsAsked = json::parse(proxy.RequestsTo("/backend/friends-leaderboard").at(0).body);
    EXPECT_EQ(friendsAsked["include_social_friends"], true);
    friendsAsked.erase("include_social_friends");
    EXPECT_EQ(globalAsked, friendsAsked);
    EXPECT_EQ(globalAsked,
              json::parse(R"({"statistic_name":"Default","start_position":1,"max_results_count":2})"));

    // Bob 30, Cy 20, Ann 15, Dee 10 on the global board; Cy 20, Ann 15 among Ann's friends.
    ASSERT_EQ(global.size(), 2u);
    EXPECT_EQ(global[0].displayName, cy);
    EXPECT_EQ(global[0].socialUserId, cy);
    EXPECT_EQ(global[0].position, 1);
    EXPECT_EQ(global[1].displayName, annId);
    EXPECT_EQ(global[1].statValue, 15);
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0].displayName, annId);
    EXPECT_EQ(friends[0].position, 1);
    (void)bob;
}

TEST_F(AccountManagerTest, PicturePathsPutTheHeightBeforeTheWidth) {
    phone->LogIn("ann@example.org");
    proxy.Clear();
    std::shared_ptr<engine::Texture> square;
    phone->Manager().GetFacebookUserPicture(annId, 140, 100,
                                            [&](const sdk::social::GraphResult& r) { square = r.texture; });
    std::optional<sdk::social::GraphResult> link;
    phone->Manager().GetFacebookUserPictureFromUrl(annId, 140, 100, [&](const auto& r) { link = r; });
    ASSERT_TRUE(phone->Until([&] { return square && link; }));
    std::vector<std::string> targets;
    for (const auto& request : proxy.RequestsTo("/social/graph/" + annId + "/picture")) {
        targets.push_back(request.target);
    }
    EXPECT_THAT(targets,
                ::testing::UnorderedElementsAre(
                    "/social/graph/" + annId + "/picture?type=square&height=100&width=140",
                    "/social/graph/" + annId + "/picture?type=square&height=100&width=140&redirect=false"));
    EXPECT_TRUE(phone->app.GetLog().Contains("Tallyra.GetFacebookUserPicture => Success!"));
    EXPECT_TRUE(phone->app.GetLog().Contains("Tallyra.GetFacebookUserPictureUrl => Success!"));

    // The address in the answer downloads as the picture.
    std::shared_ptr<engine::Texture> downloaded;
    bool called = false;
    phone->Manager().StartSequence(phone->Manager().GetTextureFromGraphResult(*link, [&](auto texture) {
        downloaded = texture;
        called = true;
    }));
    ASSERT_TRUE(phone->Until([&] { return called; }));
    ASSERT_NE(downloaded, nullptr);
    EXPECT_EQ(downloaded->Width(), 140);
}

TEST_F(AccountManagerTest, GraphQueriesTakeOnlyUserIds) {
    phone->LogIn("ann@example.org");
    proxy.Clear();
    int refused = 0;
    // "me" too: an id from elsewhere that reads "me" would be answered with the player's own profile.
    for (const char* id :
         {"me", "../me/shares", "1/picture", "me?fields=email", "", "12345678901234567890"}) {
        phone->Manager().GetFacebookUserName(id, nullptr, [&](const auto&) { ++refused; });
    }
    phone->Manager().GetFacebookUserPicture("me", 100, 100, nullptr, [&](const auto&) { ++refused; });
    phone->Settle(0.2);
    EXPECT_EQ(refused, 7);
    EXPECT_TRUE(proxy.RequestsTo("/social/graph").empty());
    EXPECT_TRUE(phone->app.GetLog().Contains(
        "GraphResult is invalid (Cancelled=False, Error=not a user id: '../me/shares'"));
}

TEST_F(AccountManagerTest, OnePictureArrivalOpensTheLeaderboardAndThenShares) {
    phone->OpenMenu();
    phone->Manager().shareflag = true;
    phone->player.Click("leaderBoard");
    EXPECT_TRUE(phone->app.GetLog().Contains("else part of LeaderBoardButtonClicked"));
    EXPECT_TRUE(phone->Manager().leaderboardflag);
    EXPECT_FALSE(phone->player.Shown("Canvas_Leaderboard"));
    ASSERT_EQ(phone->dialog->openings.size(), 1u);
    const sdk::analytics::RecordingAnalytics::Event pressed{"LeaderBoardButtonClicked", "8"};
    EXPECT_EQ(phone->Analytics().Events(), (std::vector{pressed}));

    phone->dialog->LogIn({"ann@example.org", "password1"});
    ASSERT_TRUE(phone->Until([&] { return phone->Manager().FacebookUserPictureSprite != nullptr; }));
    // Served in the frame the picture came in.
    EXPECT_FALSE(phone->Manager().leaderboardflag);
    EXPECT_FALSE(phone->Manager().shareflag);
    EXPECT_TRUE(phone->player.Shown("Canvas_Leaderboard"));
    EXPECT_FALSE(phone->player.Shown("Canvas_MainMenu"));
    EXPECT_EQ(phone->Analytics().Events(), (std::vector{pressed, pressed}))
        << "once more for the press the manager makes";
    ASSERT_TRUE(phone->Until([&] { return !proxy.RequestsTo("/social/me/shares").empty(); }));
    ASSERT_TRUE(phone->Until([&] { return !proxy.RequestsTo("/backend/leaderboard").empty(); }));
    EXPECT_EQ(json::parse(proxy.RequestsTo("/social/me/shares")[0].body),
              json::parse(R"({"content_url":"https://tallyra-quiz.example/quiz","title":"Tallyra Quiz",)"
                          R"("description":"Four options, one countdown: how much do you know?",)"
                          R"("picture_url":"https://tallyra-quiz.example/images/icon.png"})"));
}

TEST_F(AccountManagerTest, ALeaderboardLoginFinishedAwayFromTheMenuOpensTheBoardOnTheMenusReturn) {
    phone->app.GetSceneManager().Register("Categories", 1, [](engine::Scene&) {});
    phone->OpenMenu();
    phone->player.Click("leaderBoard");
    phone->dialog->answer = std::nullopt;
    phone->player.Load("Categories");
    phone->dialog->LogIn({"ann@example.org", "password1"});
    ASSERT_TRUE(phone->Until([&] { return phone->Manager().FacebookUserPictureSprite != nullptr; }));
    phone->Settle(0.2);
    EXPECT_TRUE(phone->Manager().leaderboardflag);

    phone->player.Load("MainMenu");
    ASSERT_TRUE(phone->Until([&] { return phone->player.Shown("Canvas_Leaderboard"); }));
    EXPECT_FALSE(phone->Manager().leaderboardflag);
}

TEST_F(AccountManagerTest, RateUsOpensTheStorePage) {
    phone->Manager().RateUS();
    EXPECT_EQ(phone->app.GetWeb().OpenedUrls(),
              (std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.tallyra.quiz"}));
}

}  // namespace
}  // namespace tallyra::test
