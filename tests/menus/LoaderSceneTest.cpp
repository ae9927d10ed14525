#include <gtest/gtest.h>

#include "engine/Time.h"
#include "menus/LoaderScene.h"
#include "support/BareApp.h"

namespace tallyra::test {
namespace {

struct LoaderSceneTest : testing::Test {
    LoaderSceneTest() { game.StandIn("Level1", 2); }
    BareApp game;
};

TEST_F(LoaderSceneTest, ReportsNothingBeforeAnyLoad) {
    EXPECT_FALSE(LoaderScene::isLoading(game.app));
    EXPECT_FALSE(LoaderScene::isDone(game.app));
    EXPECT_EQ(LoaderScene::progress(game.app), 0);
    EXPECT_EQ(LoaderScene::mapLoading(game.app), Map::BedRock);
    // The listed maps share one scene, which is why loads of different maps below all wait for
    // Level1.
    for (const std::string& scene : game.app.Statics<LoaderScene::Shared>().mapList) {
        EXPECT_EQ(scene, "Level1");
    }
}

TEST_F(LoaderSceneTest, LoadsTheQuizInTheBackgroundAndKeepsTheFinishedHandle) {
    LoaderScene::LoadMap(game.app, 2);
    EXPECT_EQ(LoaderScene::mapLoading(game.app), Map::Gotham);
    EXPECT_EQ(MapName(LoaderScene::mapLoading(game.app)), "Gotham");
    EXPECT_TRUE(LoaderScene::isLoading(game.app));

    float last = LoaderScene::progress(game.app);
    while (game.CurrentScene() != "Level1") {
        game.player.Frames(1);
        EXPECT_GE(LoaderScene::progress(game.app), last);
        last = LoaderScene::progress(game.app);
        // Ends the test after five seconds on the app's clock; without it a load that never
        // finishes would loop forever.
        ASSERT_LT(game.app.GetTime().Now(), 5) << "the quiz scene never came";
    }
    EXPECT_TRUE(LoaderScene::isDone(game.app));
    EXPECT_FALSE(LoaderScene::isLoading(game.app));
    EXPECT_EQ(LoaderScene::progress(game.app), 1);
    game.player.Frames(5);
    EXPECT_TRUE(LoaderScene::isDone(game.app));
}

TEST_F(LoaderSceneTest, ALoadReplacedByAnotherIsNoLongerLoading) {
    game.StandIn("MainMenu", 0);
    LoaderScene::LoadMap(game.app, 1);
    // No frame runs between the two requests, so the map load is still under way when this one
    // replaces it.
    game.app.GetSceneManager().LoadScene("MainMenu");
    game.player.UntilScene("MainMenu");
    EXPECT_FALSE(LoaderScene::isLoading(game.app));
    EXPECT_FALSE(LoaderScene::isDone(game.app));
}

class LoadMapRefusalTest : public LoaderSceneTest, public testing::WithParamInterface<int> {};

TEST_P(LoadMapRefusalTest, RefusesAMapOutsideTheFourAndLoadsNothing) {
    // A finished load of map 3 gives the refused call something to disturb: SouthPark and the done
    // state must both survive it.
    LoaderScene::LoadMap(game.app, 3);
    game.player.UntilScene("Level1");
    // Cleared so that the message found below can only come from the refused call.
    game.app.GetLog().Clear();

    LoaderScene::LoadMap(game.app, GetParam());
    EXPECT_TRUE(game.app.GetLog().Contains("LoadMap: there is no map " + std::to_string(GetParam())));
    EXPECT_FALSE(game.app.GetSceneManager().LoadPending());
    EXPECT_EQ(LoaderScene::mapLoading(game.app), Map::SouthPark);
    EXPECT_TRUE(LoaderScene::isDone(game.app));
}

// -1 and 4 sit just outside the accepted 0 to 3, so an off-by-one in either bound shows.
INSTANTIATE_TEST_SUITE_P(OutOfRange, LoadMapRefusalTest, testing::Values(-1, 4, 1000));

}  // namespace
}  // namespace tallyra::test
