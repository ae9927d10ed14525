/*
 * Checks two small ways out, each in a scene built by hand with just the objects it needs. One
 * presses Escape and looks for the quit request; the other clicks a button wired to its controller
 * and waits for the menu scene.
 */
#include <gtest/gtest.h>

#include "engine/Audio.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "menus/GameControllerLevel1.h"
#include "menus/QuitOnEscapeOrBack.h"
#include "support/BareApp.h"

namespace tallyra::test {
namespace {

TEST(QuitOnEscapeOrBackTest, TheBackKeyLeavesTheGame) {
    BareApp game;
    game.Load([](engine::Scene& scene) { scene.CreateObject("Quitter").AddComponent<QuitOnEscapeOrBack>(); });
    game.player.Frames(5);
    // Five idle frames must not quit, so the request seen below comes from the key.
    EXPECT_FALSE(game.app.QuitRequested());
    game.player.Key(engine::Key::Escape);
    EXPECT_TRUE(game.app.QuitRequested());
}

TEST(GameControllerLevel1Test, TheMainMenuButtonGoesBackToTheMenuWithoutAClick) {
    BareApp game;
    game.StandIn("MainMenu", 0);
    game.Load([](engine::Scene& scene) {
        engine::Object& canvas = scene.CreateObject("Canvas");
        canvas.AddComponent<engine::Canvas>();
        auto& controller = canvas.AddComponent<GameControllerLevel1>();
        engine::Object& object = scene.CreateObject("MainMenuButton", &canvas);
        object.AddComponent<engine::RectTransform>();
        // The handler holds the controller by reference, which works because both live in the same
        // scene.
        object.AddComponent<engine::Button>().onClick = [&controller] { controller.MainMenuButtonClick(); };
    });
    game.player.Click("MainMenuButton");
    game.player.UntilScene("MainMenu", 1);
    EXPECT_TRUE(game.app.GetAudio().Plays().empty());
}

}  // namespace
}  // namespace tallyra::test
