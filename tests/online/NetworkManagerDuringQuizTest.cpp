#include <gtest/gtest.h>

#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "support/GameApp.h"

namespace tallyra::test {
namespace {

struct OfflineCase {
    const char* mode;
    bool online;  // the flag set with no room behind it: nothing to duel with
};

class QuizScenePresence : public testing::TestWithParam<OfflineCase> {};

// Outside a live duel the quiz scene makes one local quiz canvas and nothing networked.
TEST_P(QuizScenePresence, OutsideADuelOneLocalCanvasIsMade) {
    GameApp game;
    game.app.GetPrefs().SetString("GameMode", GetParam().mode);
    game.app.GetPrefs().SetString("SelectedCategory", "QuickStart");
    game.app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate = GetParam().online;
    game.player.Load("Level1");
    game.player.Frames(3);
    int canvases = 0;
    for (const auto& object : game.app.GetSceneManager().CurrentScene().Objects()) {
        canvases += object->Name() == "OfflineCanvas" ? 1 : 0;
    }
    EXPECT_EQ(canvases, 1);
    EXPECT_TRUE(game.player.Shown("OfflineCanvas"));
    EXPECT_EQ(game.app.GetSceneManager().Find("Player"), nullptr);
    EXPECT_NE(game.app.GetSceneManager().Find("View1"), nullptr);
    EXPECT_FALSE(game.player.Shown("ConnectionFailedPanel"));
}

INSTANTIATE_TEST_SUITE_P(Modes, QuizScenePresence,
                         testing::Values(OfflineCase{"Solo", false}, OfflineCase{"Vs1", false},
                                         OfflineCase{"Vs4", false}, OfflineCase{"Vs1", true}));

}  // namespace
}  // namespace tallyra::test
