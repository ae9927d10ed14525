// The advert manager as a player meets it: a house advert over the screen when a quiz starts, closed with
// its button, and a new one loading at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Web.h"
#include "engine/ui/Image.h"
#include "menus/LoadingPanel.h"
#include "sdk/room/InMemoryRoomServer.h"
#include "services/AdManager.h"
#include "support/BankAnswers.h"
#include "support/GameApp.h"
#include "support/QuizPlay.h"

namespace tallyra {
namespace {

class AdManagerTest : public ::testing::Test {
protected:
    AdManager& Ads() { return *game.app.GetSceneManager().FindObjectOfType<AdManager>(); }

    void OpenMenu() {
        player.Load("MainMenu");
        player.Frames(1);
        if (player.Shown("GameStartNamePanel")) {
            player.Click("ContinueAsGuestButton");
        }
    }

    test::GameApp game;
    engine::ScriptedPlayer& player = game.player;
};

// The house advert's picture is asked for when the advert first shows, not at start, and only once.
TEST_F(AdManagerTest, TheAdvertsPictureIsTakenWhenItFirstShows) {
    int asked = 0;
    auto picture = engine::Sprite::Create(std::make_shared<engine::Texture>(4, 4));
    Ads().houseAdvert = [&] {
        ++asked;
        return picture;
    };
    OpenMenu();
    ASSERT_TRUE(Ads().GetInterstitial().IsLoaded());
    EXPECT_EQ(asked, 0);
    for (int shown = 0; shown < 2; ++shown) {
        player.Click("quickStartButton");
        ASSERT_TRUE(player.Shown("AdvertPanel"));
        EXPECT_EQ(player.Element("AdvertImage").GetComponent<engine::Image>()->sprite, picture);
        player.Click("CloseAdButton");
        player.Frames(1);
        player.Key(engine::Key::Escape);
        OpenMenu();
    }
    EXPECT_EQ(asked, 1);
}

TEST_F(AdManagerTest, ShowsTheLoadedAdvertAndLoadsTheNextOneWhenItIsClosed) {
    OpenMenu();
    ASSERT_TRUE(Ads().GetInterstitial().IsLoaded());
    player.Click("quickStartButton");
    EXPECT_TRUE(player.Shown("AdvertPanel"));
    EXPECT_TRUE(player.Shown("CloseAdButton"));
    EXPECT_EQ(game.CurrentScene(), "Level1");

    player.Click("CloseAdButton");
    EXPECT_FALSE(player.Shown("AdvertPanel"));
    player.Frames(1);
    EXPECT_TRUE(Ads().GetInterstitial().IsLoaded());

    // The same manager, on across the loads, shows the next one.
    AdManager* kept = &Ads();
    player.Key(engine::Key::Escape);
    OpenMenu();
    EXPECT_EQ(&Ads(), kept);
    player.Click("quickStartButton");
    EXPECT_TRUE(player.Shown("AdvertPanel"));
    EXPECT_FALSE(game.app.GetLog().Contains("Interstitial is not ready yet"));
}

TEST_F(AdManagerTest, WhileOneShowsAnotherIsNotReady) {
    OpenMenu();
    player.Click("quickStartButton");
    ASSERT_TRUE(player.Shown("AdvertPanel"));
    Ads().ShowInterstitial();
    EXPECT_TRUE(game.app.GetLog().Contains("Interstitial is not ready yet"));
    player.Click("CloseAdButton");
    EXPECT_FALSE(player.Shown("AdvertPanel"));
}

TEST_F(AdManagerTest, WithoutItsApplicationIdEveryFailedLoadAsksAgainAndNothingShows) {
    // The manager starts in the first frame: without an application id the service refuses to load.
    Ads().applicationId.clear();
    OpenMenu();
    player.Wait(25);
    EXPECT_EQ(game.app.GetLog().Count("Interstitial tallyra-interstitial failed to load: not initialised"),
              3);
    player.Click("quickStartButton");
    EXPECT_TRUE(game.app.GetLog().Contains("Interstitial is not ready yet"));
    EXPECT_FALSE(player.Shown("AdvertPanel"));
    EXPECT_EQ(game.CurrentScene(), "Level1");
}

// The picture's green "play" button is a button: it opens the page of more quizzes, and the advert stays
// until the player closes it.
TEST_F(AdManagerTest, ThePlayButtonOfTheAdvertOpensThePageItOffers) {
    OpenMenu();
    player.Click("quickStartButton");
    ASSERT_TRUE(player.Shown("AdvertPanel"));
    player.Click("AdvertPlayButton");
    EXPECT_EQ(game.app.GetWeb().OpenedUrls(), (std::vector<std::string>{GameSettings().publisherStoreUrl}));
    EXPECT_TRUE(player.Shown("AdvertPanel"));
    player.Click("CloseAdButton");
    EXPECT_FALSE(player.Shown("AdvertPanel"));
}

// What a player reads on the quiz screen; the same reading twice means nothing moved.
std::vector<std::string> QuizScreen(engine::ScriptedPlayer& player) {
    std::vector<std::string> screen;
    for (const char* name :
         {"Timer", "Question", "Remaining_Questions", "Correct_Answers", "Wrong_Answers", "Player1ScoreText",
          "Player2ScoreText", "Player3ScoreText", "Player4ScoreText"}) {
        screen.push_back(player.Text(name));
    }
    return screen;
}

struct CoverCase {
    const char* name;
    // From the menu (a name given) to the advert over a quiz.
    std::function<void(test::GameApp&)> reach;
};

void QuickStart(test::GameApp& game) {
    game.player.Click("quickStartButton");
}

// A quick-start quiz played to its results (adverts closed), then try again.
void TryAgain(test::GameApp& game) {
    engine::ScriptedPlayer& player = game.player;
    QuickStart(game);
    const auto answers = test::RightAnswers("QuickStart");
    while (game.CurrentScene() == "Level1") {
        if (player.Shown("AdvertPanel")) {
            player.Click("CloseAdButton");
        } else if (player.Interactable("ButtonA")) {
            test::AnswerRight(player, answers);
        } else {
            player.Frames(1);
        }
    }
    player.UntilScene("Result", 1);
    player.Frames(1);
    player.Click("TryAgainButton");
}

class AdvertCover : public AdManagerTest, public ::testing::WithParamInterface<CoverCase> {};

// Under the advert the quiz stands still: its countdown, its opponents and its questions wait, however long
// the advert shows, and go on from where they stood once it closes.
TEST_P(AdvertCover, TheQuizBeneathStandsStillUntilItCloses) {
    OpenMenu();
    GetParam().reach(game);
    ASSERT_TRUE(player.Shown("AdvertPanel"));
    ASSERT_EQ(game.CurrentScene(), "Level1");
    const auto stood = QuizScreen(player);
    player.Wait(15);
    EXPECT_EQ(game.CurrentScene(), "Level1");
    EXPECT_EQ(QuizScreen(player), stood);

    player.Click("CloseAdButton");
    player.Wait(2);
    EXPECT_EQ(game.CurrentScene(), "Level1");
    ASSERT_FALSE(player.Text("Timer").empty());
    EXPECT_GE(std::stoi(player.Text("Timer")), 27) << "the question keeps the seconds it had";
    // Nobody answered behind the advert.
    for (int n = 2; n <= 4; ++n) {
        EXPECT_EQ(player.Text("Player" + std::to_string(n) + "ScoreText"), stood[4 + n]) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Adverts, AdvertCover,
                         ::testing::Values(CoverCase{"QuickStart", QuickStart},
                                           CoverCase{"HalfwayThroughVs4", test::PlayVs4ToTheHalfwayAdvert},
                                           CoverCase{"TryAgain", TryAgain}),
                         [](const auto& info) { return std::string(info.param.name); });

// Play online shows an advert; the lobby starts its search, and its 45-second wait, only once it is closed.
TEST(AdvertOverTheLobby, TheSearchBeginsWhenTheAdvertCloses) {
    sdk::room::InMemoryRoomServer rooms;
    GameSettings settings;
    settings.roomTransports = rooms.Transports();
    test::GameApp game(540, 960, settings);
    engine::ScriptedPlayer& player = game.player;
    game.StandIn("Level1", 2);
    player.Load("MainMenu");
    player.Type("nameField", "Ada");
    player.Click("ContinueAsGuestButton");

    player.Click("multiPlayerButton");
    ASSERT_TRUE(player.Shown("AdvertPanel"));
    player.Wait(10);
    EXPECT_EQ(game.CurrentScene(), "Lobby2Scene");
    EXPECT_EQ(rooms.ConnectionCount(), 0u) << "no search behind the advert";
    EXPECT_EQ(rooms.RoomCount(), 0u);

    player.Click("CloseAdButton");
    ASSERT_TRUE(game.app.RunUntil([&] { return player.Shown("LoadingPanel"); }, 5));
    EXPECT_EQ(rooms.ConnectionCount(), 1u);
    EXPECT_EQ(player.Text("Timer"), "45");
    auto* panel = player.Element("LoadingPanel").GetComponent<LoadingPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->LoadingTime, 45);
}

}  // namespace
}  // namespace tallyra
