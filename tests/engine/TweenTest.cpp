#include <gtest/gtest.h>

#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "support/TestApp.h"

namespace {

struct Tweens : ::testing::Test {
    tallyra::test::TestApp t;
    engine::Object& button = t.app.GetSceneManager().CurrentScene().CreateObject("ButtonA");
};

TEST_F(Tweens, PunchScaleSwingsOutAndEndsExactlyOnTheStart) {
    button.transform.localScale = {1, 1, 1};
    engine::PunchScale(button, {0.2f, 0.2f, 0}, 0.5f);
    float largest = 1;
    float smallest = 1;
    while (engine::IsPunching(button)) {
        t.app.Frame();
        largest = std::max(largest, button.transform.localScale.x);
        smallest = std::min(smallest, button.transform.localScale.x);
    }
    EXPECT_GT(largest, 1.1f);
    EXPECT_LT(smallest, 1.0f);
    EXPECT_EQ(button.transform.localScale, (engine::Vec3{1, 1, 1}));
    EXPECT_NEAR(t.app.GetTime().Now(), 0.5, 1.0 / 60 + 1e-9);
}

TEST_F(Tweens, RepeatedPunchesNeverDrift) {
    button.transform.localPosition = {10, 20, 0};
    for (int i = 0; i < 5; ++i) {
        engine::PunchPosition(button, {0, 30, 0}, 1);
        t.app.RunFrames(7);  // Mid-swing, then punched again.
    }
    t.app.RunSeconds(1.1);
    EXPECT_EQ(button.transform.localPosition, (engine::Vec3{10, 20, 0}));
}

TEST_F(Tweens, ScaleAndPositionPunchesRunSideBySideAndEndWithTheObject) {
    engine::PunchScale(button, {1, 1, 0}, 1);
    engine::PunchPosition(button, {5, 0, 0}, 1);
    t.app.RunFrames(3);
    EXPECT_NE(button.transform.localScale.x, 1);
    EXPECT_NE(button.transform.localPosition.x, 0);
    button.Destroy();
    t.app.Frame();
    EXPECT_EQ(t.app.GetSceneManager().FindAny("ButtonA"), nullptr);
    t.app.RunFrames(2);  // Nothing left to move: no use after free (ASan).
}

}  // namespace
