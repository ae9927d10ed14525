// The quick-start and rate buttons jolt sideways to catch the eye: each jolt plays whole, swinging to both
// sides of the button's place, and ends exactly on it before the next one starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/Object.h"
#include "engine/Prefs.h"
#include "support/GameApp.h"

namespace tallyra {
namespace {

struct JoltCase {
    const char* scene;
    const char* button;
};

class Jolt : public ::testing::TestWithParam<JoltCase> {};

TEST_P(Jolt, PlaysWholeAndEndsOnTheButtonsPlace) {
    test::GameApp game;
    game.app.GetPrefs().SetString("GameMode", "Solo");
    game.player.Load(GetParam().scene);
    const engine::Object& button = game.player.Element(GetParam().button);
    // Nothing has run on the new scene yet: the button is where the layout put it.
    const engine::Vec3 place = button.transform.localPosition;
    float left = place.x;
    float right = place.x;
    int backInPlace = 0;
    for (int frame = 0; frame < 3 * 60; ++frame) {
        game.player.Frames(1);
        const engine::Vec3 at = button.transform.localPosition;
        left = std::min(left, at.x);
        right = std::max(right, at.x);
        backInPlace += at.x == place.x ? 1 : 0;
        EXPECT_EQ(at.y, place.y);
    }
    EXPECT_LT(left, place.x - 10) << "swings out to the left";
    EXPECT_GT(right, place.x + 5) << "and springs back past its place";
    EXPECT_GE(backInPlace, 2) << "each jolt of a second ends on the button's place";
}

INSTANTIATE_TEST_SUITE_P(Buttons, Jolt,
                         ::testing::Values(JoltCase{"MainMenu", "quickStartButton"},
                                           JoltCase{"Result", "RateUsButton"}),
                         [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
}  // namespace tallyra
