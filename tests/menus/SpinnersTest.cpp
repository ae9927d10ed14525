/*
 * Checks that three spinner scripts each turn their object by a constant angle per frame, using
 * one test body run over a table of cases.
 */
#include <gtest/gtest.h>

#include <functional>

#include "menus/ConnectingImageRotator.h"
#include "menus/LoadingRotator.h"
#include "menus/imageRotator.h"
#include "support/BareApp.h"

namespace tallyra::test {
namespace {

struct SpinnerCase {
    const char* name;
    // Each case adds its own component type through a function, since the types share no base that
    // the table could name.
    std::function<void(engine::Object&)> add;
    float degreesPerFrame;
};

class SpinnerTest : public testing::TestWithParam<SpinnerCase> {};

TEST_P(SpinnerTest, TurnsByAFixedStepEveryFrame) {
    BareApp game;
    game.Load([](engine::Scene& scene) { GetParam().add(scene.CreateObject("Spinner")); });
    game.player.Frames(10);
    // Ten frames give -25, 5 and 20 degrees for the three cases. The angle is expected as a plain
    // sum, so -25 is not wrapped to 335.
    EXPECT_NEAR(game.player.Element("Spinner").transform.rotationZ, 10 * GetParam().degreesPerFrame, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Spinners, SpinnerTest,
    testing::Values(
        SpinnerCase{"ConnectingImageRotator",
                    [](engine::Object& o) { o.AddComponent<ConnectingImageRotator>(); }, -2.5f},
        SpinnerCase{"imageRotator", [](engine::Object& o) { o.AddComponent<imageRotator>(); }, 0.5f},
        SpinnerCase{"LoadingRotator", [](engine::Object& o) { o.AddComponent<LoadingRotator>(); }, 2}),
    [](const testing::TestParamInfo<SpinnerCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tallyra::test
