// The advert manager as a player meets it: a house advert over the screen when a quiz starts, closed with
// its button, and a new one loading at once.
#include "services/AdManager.h"

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "support/GameApp.h"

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
    engine::Player& player = game.player;
};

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
    EXPECT_EQ(game.app.GetLog().Count("Interstitial tallyra-interstitial failed to load: not initialised"), 3);
    player.Click("quickStartButton");
    EXPECT_TRUE(game.app.GetLog().Contains("Interstitial is not ready yet"));
    EXPECT_FALSE(player.Shown("AdvertPanel"));
    EXPECT_EQ(game.CurrentScene(), "Level1");
}

}  // namespace
}  // namespace tallyra
