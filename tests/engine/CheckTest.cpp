// A programming error stops the program at once, in every build type, saying where and why.
#include <gtest/gtest.h>

#include "engine/Check.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "support/TestApp.h"

namespace {

// The App runs threads of its own: each death test starts a fresh process rather than forking this one.
struct CheckDeathTest : ::testing::Test {
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(CheckDeathTest, AFailedCheckStopsWithItsConditionPlaceAndMessage) {
    const int questions = 3;
    EXPECT_DEATH(TALLYRA_CHECK(questions == 4, "a quiz asks four questions here"),
                 "CheckTest.cpp:[0-9]+: check failed \\(questions == 4\\): a quiz asks four questions here");
}

TEST(CheckTest, APassedCheckNeverBuildsItsMessage) {
    int built = 0;
    TALLYRA_CHECK(built == 0, (++built, "unused"));
    EXPECT_EQ(built, 0);
}

TEST_F(CheckDeathTest, AComponentStartedWithUnsetFieldsNamesEachOfThem) {
    tallyra::test::TestApp t;
    engine::Object& object = t.app.GetSceneManager().CurrentScene().CreateObject("QuizCanvas");
    const int set = 0;
    const int* unset = nullptr;
    engine::CheckWired(object, "Quiz", {{"Question", &set}});
    EXPECT_DEATH(
        engine::CheckWired(object, "Quiz", {{"Question", &set}, {"Timer", unset}, {"OptionA", unset}}),
        "Quiz on 'QuizCanvas' starts with fields its scene did not set: Timer, OptionA");
}

TEST_F(CheckDeathTest, AnObjectCannotGoUnderItsOwnDescendant) {
    tallyra::test::TestApp t;
    engine::Scene& scene = t.app.GetSceneManager().CurrentScene();
    engine::Object& parent = scene.CreateObject("Panel");
    engine::Object& child = scene.CreateObject("Row", &parent);
    EXPECT_DEATH(parent.SetParent(&child), "Object::SetParent: 'Panel' cannot go under its own descendant");
}

}  // namespace
