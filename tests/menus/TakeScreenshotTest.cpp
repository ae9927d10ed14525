/*
 * Checks that screenshots are numbered in order, that the numbering carries on from the stored
 * preference, and that a failed write does not stop the game. The fixture sets up a platform that
 * can be captured before Start loads the scene with the component, and each shot is then asked for
 * through the static call with the app.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Prefs.h"
#include "menus/TakeScreenshot.h"
#include "support/BareApp.h"
#include "support/TestPlatform.h"

namespace tallyra::test {
namespace {

// A scene holding the screenshot taker, on a screen that can be captured.
struct TakeScreenshotTest : testing::Test {
    TakeScreenshotTest() { game.app.SetPlatform(std::make_unique<TestPlatform>(540, 960)); }

    void Start() {
        game.Load(
            [](engine::Scene& scene) { scene.CreateObject("Screenshots").AddComponent<TakeScreenshot>(); });
        game.player.Frames(1);
    }
    std::filesystem::path File(int number) {
        return game.dir.Path() / "screenshots" / ("ScreenShots_Marlowe" + std::to_string(number) + ".png");
    }

    BareApp game;
};

TEST_F(TakeScreenshotTest, NumbersThreeShotsOneToThreeOnAFreshInstall) {
    Start();
    for (int shot = 0; shot < 3; ++shot) {
        TakeScreenshot::OnTakeScreenshot(game.app);
    }
    for (int number : {1, 2, 3}) {
        EXPECT_TRUE(std::filesystem::exists(File(number))) << File(number);
    }
    EXPECT_FALSE(std::filesystem::exists(File(4)));
    // The preference holds the number for the next shot, not a count of those taken: after files
    // 1, 2 and 3 it is 4.
    EXPECT_EQ(game.app.GetPrefs().GetInt("Screenshots", 0), 4);
}

TEST_F(TakeScreenshotTest, GoesOnFromTheStoredNumber) {
    // Stored before the scene starts, as an earlier run would have left it. The next file is
    // number 7 and the preference moves on to 8.
    game.app.GetPrefs().SetInt("Screenshots", 7);
    Start();
    TakeScreenshot::OnTakeScreenshot(game.app);
    EXPECT_TRUE(std::filesystem::exists(File(7)));
    EXPECT_EQ(game.app.GetPrefs().GetInt("Screenshots", 0), 8);
}

// A file where the folder should be: nothing can be written there.
TEST_F(TakeScreenshotTest, AShotThatCannotBeWrittenIsLoggedAndTheGameGoesOn) {
    // The temporary stream closes at the end of this statement, so the blocking file is complete
    // before the scene starts.
    std::ofstream(game.dir.Path() / "screenshots") << "not a folder";
    Start();
    TakeScreenshot::OnTakeScreenshot(game.app);
    EXPECT_TRUE(game.app.GetLog().Contains("Could not write the screenshot"));
    game.player.Frames(3);
    EXPECT_EQ(game.CurrentScene(), "Bare");
}

}  // namespace
}  // namespace tallyra::test
