// Every scene the game registers is built and started on a fresh device: a controller whose scene left one
// of the fields it cannot work without unset stops the run in its Start, naming the field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "support/GameApp.h"

namespace tallyra {
namespace {

std::vector<std::string> GameScenes() {
    test::GameApp game;
    return game.app.GetSceneManager().RegisteredNames();
}

class EveryScene : public ::testing::TestWithParam<std::string> {};

// After the load, a frame starts the scene's components and one more starts what they make as they start
// (the quiz scene makes its canvas then): by then every component a player's screen runs has started.
TEST_P(EveryScene, StartsEveryComponentWithItsFieldsWired) {
    test::GameApp game;
    game.player.Load(GetParam());
    ASSERT_EQ(game.CurrentScene(), GetParam());
    game.app.RunFrames(2);

    int started = 0;
    std::vector<std::string> notStarted;
    for (const auto& object : game.app.GetSceneManager().CurrentScene().Objects()) {
        for (const auto& component : object->Components()) {
            if (!component->IsActiveAndEnabled()) {
                continue;
            }
            if (component->Started()) {
                ++started;
            } else {
                notStarted.push_back(object->Name());
            }
        }
    }
    EXPECT_GT(started, 0);
    EXPECT_EQ(notStarted, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Game, EveryScene, ::testing::ValuesIn(GameScenes()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace tallyra
