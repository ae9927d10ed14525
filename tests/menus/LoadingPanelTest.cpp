#include <gtest/gtest.h>

#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/ui/Text.h"
#include "menus/LoadingPanel.h"
#include "support/BareApp.h"

namespace tallyra::test {
namespace {

// The versus panel on a bare scene, its four pictures placed at the given local x.
struct VersusPanel {
    // `framesBefore` frames run before the scene loads, so the panel starts at a later clock.
    explicit VersusPanel(int loadingTime, float playerX = 1000, float opponentX = -1000,
                         double step = 1.0 / 60.0, int framesBefore = 0)
        : game(540, 960, step) {
        game.player.Frames(framesBefore);
        game.Load([&](engine::Scene& scene) {
            engine::Object& object = scene.CreateObject("LoadingPanel");
            panel = &object.AddComponent<LoadingPanel>();
            panel->LoadingTime = loadingTime;
            panel->Timer = &scene.CreateObject("Timer", &object).AddComponent<engine::Text>();
            panel->PlayerImage = Picture(scene, object, "PlayerImage", playerX);
            panel->PlayerLoadingImage = Picture(scene, object, "PlayerLoadingImage", playerX);
            panel->OpponentImage = Picture(scene, object, "OpponentImage", opponentX);
            panel->OpponentLoadingImage = Picture(scene, object, "OpponentLoadingImage", opponentX);
            panel->versusText = &scene.CreateObject("versusText", &object);
            panel->versusText->SetActive(false);
        });
    }

    static engine::Object* Picture(engine::Scene& scene, engine::Object& parent, const char* name, float x) {
        engine::Object& picture = scene.CreateObject(name, &parent);
        picture.transform.localPosition = {x, 120, 3};
        return &picture;
    }

    // Frames until the count shows `count`.
    void UntilCount(int count) {
        ASSERT_TRUE(game.app.RunUntil([&] { return panel->LoadingTime == count; }, 60)) << "count " << count;
    }

    float X(const char* name) { return game.player.Element(name).transform.localPosition.x; }

    BareApp game;
    LoadingPanel* panel = nullptr;
};

struct SlideCase {
    const char* picture;
    int loadingTime;
    float from;
    int frames;
    float to;
};

// Where a picture that slid in stops: within one step of its band's near edge.
void ExpectArrivedFromTheRight(float x) {
    EXPECT_GE(x, 310);
    EXPECT_LE(x, 312 + 4.3f);
}
void ExpectArrivedFromTheLeft(float x) {
    EXPECT_GE(x, -390);
    EXPECT_LE(x, -390 + 4.3f);
}

class VersusSlideTest : public testing::TestWithParam<SlideCase> {};

TEST_P(VersusSlideTest, StopsInItsSidesBand) {
    const SlideCase& slide = GetParam();
    VersusPanel versus(slide.loadingTime, slide.from, slide.from);
    versus.game.player.Frames(slide.frames);
    EXPECT_NEAR(versus.X(slide.picture), slide.to, 0.01f);
    versus.game.player.Frames(10);
    EXPECT_NEAR(versus.X(slide.picture), slide.to, 0.01f);
    // Only along x.
    EXPECT_EQ(versus.game.player.Element(slide.picture).transform.localPosition.y, 120);
    EXPECT_EQ(versus.game.player.Element(slide.picture).transform.localPosition.z, 3);
}

INSTANTIATE_TEST_SUITE_P(Bands, VersusSlideTest,
                         testing::Values(SlideCase{"PlayerLoadingImage", 18, 400, 20, 314.0f},
                                         SlideCase{"PlayerLoadingImage", 18, 290, 5, 311.5f},
                                         SlideCase{"PlayerImage", 12, 400, 20, 314.0f},
                                         SlideCase{"OpponentLoadingImage", 12, -500, 26, -388.2f},
                                         SlideCase{"OpponentLoadingImage", 12, -200, 21, -290.3f},
                                         SlideCase{"OpponentImage", 3, -500, 26, -388.2f},
                                         SlideCase{"OpponentImage", 3, -200, 21, -290.3f}));

// Alone in the room: the lobby's count of 45 runs through every stage.
TEST(LoadingPanelTest, SlidesEachPictureInItsStageOfTheCount) {
    VersusPanel versus(45);
    versus.UntilCount(21);
    EXPECT_EQ(versus.X("PlayerLoadingImage"), 1000);
    EXPECT_EQ(versus.X("PlayerImage"), 1000);
    EXPECT_EQ(versus.X("OpponentLoadingImage"), -1000);
    EXPECT_FALSE(versus.game.player.Shown("versusText"));

    versus.UntilCount(17);
    EXPECT_LT(versus.X("PlayerLoadingImage"), 1000);
    EXPECT_EQ(versus.X("PlayerImage"), 1000);
    EXPECT_EQ(versus.X("OpponentLoadingImage"), -1000);

    versus.UntilCount(10);
    versus.game.player.Frames(1);  // The count turned 10 at the end of the last frame.
    EXPECT_TRUE(versus.game.player.Shown("versusText"));
    EXPECT_TRUE(engine::IsPunching(versus.game.player.Element("versusText")));
    versus.UntilCount(9);
    ExpectArrivedFromTheRight(versus.X("PlayerLoadingImage"));
    ExpectArrivedFromTheRight(versus.X("PlayerImage"));
    ExpectArrivedFromTheLeft(versus.X("OpponentLoadingImage"));
    EXPECT_EQ(versus.X("OpponentImage"), -1000);

    versus.UntilCount(0);
    ExpectArrivedFromTheLeft(versus.X("OpponentImage"));
    EXPECT_EQ(versus.game.player.Text("Timer"), "0");
    // Nobody left the scene: the count runs on below zero.
    versus.UntilCount(-2);
    EXPECT_EQ(versus.game.player.Text("Timer"), "-2");
    EXPECT_EQ(versus.game.player.Element("versusText").transform.localScale, engine::Vec3::One());
}

// A second player came in: the lobby cuts the count to 5 part-way through the player's slide.
TEST(LoadingPanelTest, ACountCutToFiveStopsTheEarlyStagesAtOnce) {
    VersusPanel versus(45);
    versus.UntilCount(18);
    versus.game.player.Frames(30);
    versus.panel->LoadingTime = 5;
    versus.game.player.Frames(1);
    const float held = versus.X("PlayerLoadingImage");
    ASSERT_GT(held, 320);

    versus.UntilCount(1);
    EXPECT_EQ(versus.X("PlayerLoadingImage"), held);
    EXPECT_EQ(versus.X("PlayerImage"), 1000);
    EXPECT_EQ(versus.X("OpponentLoadingImage"), -1000);
    ExpectArrivedFromTheLeft(versus.X("OpponentImage"));
    EXPECT_FALSE(versus.game.player.Shown("versusText"));
}

TEST(LoadingPanelTest, CountsWholeSecondsOfTheClock) {
    VersusPanel versus(45);
    versus.game.player.Wait(0.9);
    EXPECT_EQ(versus.panel->LoadingTime, 45);
    versus.game.player.Wait(0.2);
    EXPECT_EQ(versus.panel->LoadingTime, 44);
    EXPECT_EQ(versus.game.player.Text("Timer"), "44");
    versus.game.player.Wait(3);
    EXPECT_EQ(versus.panel->LoadingTime, 41);
}

// The count steps in the very frame in which another whole second since the panel started is up, whatever
// the clock read when it started.
TEST(LoadingPanelTest, StepsInTheFrameEachWholeSecondIsUpWhateverTheClockAtTheStart) {
    for (int before = 0; before < 300; before += 7) {
        SCOPED_TRACE("started after " + std::to_string(before) + " frames");
        VersusPanel versus(45, 1000, -1000, 1.0 / 60.0, before);
        versus.game.player.Frames(1);  // Start.
        for (int second = 1; second <= 3; ++second) {
            versus.game.player.Frames(59);
            EXPECT_EQ(versus.panel->LoadingTime, 46 - second) << "a frame before " << second;
            versus.game.player.Frames(1);
            EXPECT_EQ(versus.game.player.Text("Timer"), std::to_string(45 - second)) << "at " << second;
        }
    }
}

// Frames of three seconds each: every frame steps the count by one only, so it lags the clock for good.
TEST(LoadingPanelTest, StepsAtMostOncePerFrameHoweverLongTheFrame) {
    VersusPanel versus(45, 1000, -1000, 3.0);
    versus.game.player.Frames(1);  // Start.
    const double started = versus.game.app.GetTime().Now();
    versus.game.player.Frames(4);
    EXPECT_DOUBLE_EQ(versus.game.app.GetTime().Now() - started, 12);
    EXPECT_EQ(versus.panel->LoadingTime, 41);
    EXPECT_EQ(versus.game.player.Text("Timer"), "41");
}

}  // namespace
}  // namespace tallyra::test
