/*
 * Checks how a MonoSingleton is found, made on demand, kept single and kept across scenes. Each
 * test builds its own game and moves it forward by hand, because a destroyed object is only marked
 * at first and goes when a frame runs. Instance is given the app, so both the lookup and the
 * class-level state belong to that app, which the last test shows by running two apps side by
 * side.
 */
#include <gtest/gtest.h>

#include "menus/MonoSingleton.h"
#include "quiz/MultiPlayerGameController.h"
#include "services/FacebookAndPlayFabManager.h"
#include "support/GameApp.h"

namespace tallyra {
namespace {

struct Counter : MonoSingleton<Counter> {
    static constexpr const char* kClassName = "Counter";
    int value = 0;
};

TEST(MonoSingleton, InstanceFindsTheOneInTheSceneOrMakesOneNamedAfterTheClass) {
    test::GameApp game;
    engine::Scene& scene = game.app.GetSceneManager().CurrentScene();
    auto& placed = scene.CreateObject("Placed").AddComponent<Counter>();
    placed.value = 4;
    EXPECT_EQ(&Counter::Instance(game.app), &placed);

    // Without the frame the old Counter could still be found. Once it is gone Instance has to make
    // a new one, whose value is the initial 0 and not the 4 set above.
    placed.GetObject().Destroy();
    game.player.Frames(1);
    Counter& made = Counter::Instance(game.app);
    EXPECT_EQ(made.GetObject().Name(), "Counter");
    EXPECT_EQ(made.value, 0);
    EXPECT_EQ(&Counter::Instance(game.app), &made);
}

TEST(MonoSingleton, ASecondCopyDestroysItsWholeObject) {
    test::GameApp game;
    auto& manager = FacebookAndPlayFabManager::Instance(game.app);
    engine::Object& copy = game.app.GetSceneManager().CurrentScene().CreateObject("TallyraManager");
    copy.AddComponent<FacebookAndPlayFabManager>();
    // Checked before any frame runs, so adding the component must itself have marked the whole
    // object.
    EXPECT_TRUE(copy.DestroyRequested());
    game.player.Frames(1);
    EXPECT_EQ(&FacebookAndPlayFabManager::Instance(game.app), &manager);
    EXPECT_EQ(game.app.GetSceneManager().FindObjectsOfType<FacebookAndPlayFabManager>().size(), 1u);
}

TEST(MonoSingleton, TheKeptManagersOutliveSceneLoads) {
    test::GameApp game;
    game.StandIn("Result", 3);
    engine::Object* before = game.app.GetSceneManager().Find("TallyraManager");
    ASSERT_NE(before, nullptr);
    game.player.Load("Result");
    // Comparing addresses, not just names, tells the kept object from a new one called the same.
    EXPECT_EQ(game.app.GetSceneManager().Find("TallyraManager"), before);
    EXPECT_NE(game.app.GetSceneManager().Find("AdManager"), nullptr);
}

TEST(ClassLevelState, TwoAppsAreTwoDevices) {
    test::GameApp first;
    test::GameApp second;
    first.app.Statics<MultiPlayerGameController::Shared>().Player1Score = 35;
    FacebookAndPlayFabManager::Instance(first.app).FacebookUserName = "First";
    EXPECT_EQ(second.app.Statics<MultiPlayerGameController::Shared>().Player1Score, 0);
    EXPECT_EQ(FacebookAndPlayFabManager::Instance(second.app).FacebookUserName, "");
    EXPECT_NE(&FacebookAndPlayFabManager::Instance(first.app),
              &FacebookAndPlayFabManager::Instance(second.app));
}

}  // namespace
}  // namespace tallyra
