/*
 * Checks when the failure watch puts up its panel and how play gets back to the menu. Each test
 * builds a scene with the watch and its hidden panel, then destroys the canvas, calls the
 * lost-connection handler directly or just waits. The outcome is read from what is shown or which
 * scene is loaded.
 */
#include <gtest/gtest.h>

#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "online/ErrorHandlingScript.h"
#include "support/BareApp.h"

namespace tallyra::test {
namespace {

// The failure watch on a bare scene, with an optional quiz canvas tagged "Canvas".
struct Watch {
    explicit Watch(bool withCanvas) {
        game.StandIn("MainMenu", 0);
        game.Load([&](engine::Scene& scene) {
            if (withCanvas) {
                scene.CreateObject("Canvas").SetTag("Canvas");
            }
            engine::Object& object = scene.CreateObject("ErrorHandling");
            watch = &object.AddComponent<ErrorHandlingScript>();
            // The panel is handed over by pointer, while the canvas is marked only by its name and
            // tag.
            watch->ConnectionFailedPanel = &scene.CreateObject("ConnectionFailedPanel");
            watch->ConnectionFailedPanel->SetActive(false);
        });
        // Gives the watch frames in which the canvas exists, since only a canvas already seen can
        // count as gone.
        game.player.Frames(2);
    }

    BareApp game;
    ErrorHandlingScript* watch = nullptr;
};

TEST(ErrorHandlingScript, ACanvasThatWasSeenAndGoesShowsTheFailurePanel) {
    Watch fixture(true);
    EXPECT_FALSE(fixture.game.player.Shown("ConnectionFailedPanel"));
    fixture.game.player.Element("Canvas").Destroy();
    fixture.game.player.Frames(2);
    EXPECT_TRUE(fixture.game.player.Shown("ConnectionFailedPanel"));
}

TEST(ErrorHandlingScript, NoCanvasEverSeenShowsNothing) {
    Watch fixture(false);
    // Thirty frames, against the two that suffice after a canvas is destroyed, show that absence
    // alone is no failure.
    fixture.game.player.Frames(30);
    EXPECT_FALSE(fixture.game.player.Shown("ConnectionFailedPanel"));
}

TEST(ErrorHandlingScript, ALostConnectionHidesTheCanvasAndShowsThePanel) {
    Watch fixture(true);
    fixture.watch->OnConnectionLost(sdk::room::DisconnectCause::ConnectionLost);
    fixture.game.player.Frames(1);
    EXPECT_FALSE(fixture.game.player.Shown("Canvas"));
    EXPECT_TRUE(fixture.game.player.Shown("ConnectionFailedPanel"));
}

TEST(ErrorHandlingScript, BackToMainMenuLoadsTheMenu) {
    Watch fixture(true);
    fixture.watch->OnConnectionLost(sdk::room::DisconnectCause::ConnectionLost);
    fixture.watch->BackToMainMenuClick();
    fixture.game.player.UntilScene("MainMenu", 2);
}

}  // namespace
}  // namespace tallyra::test
