// The sound slider reaches every screen: with it at 0 no click or answer sound of any screen is heard, with
// it at 1 every one is.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/App.h"
#include "engine/Audio.h"
#include "engine/Prefs.h"
#include "menus/GameControllerMainMenu.h"
#include "sdk/room/InMemoryRoomServer.h"
#include "support/GameApp.h"

namespace tallyra {
namespace {

struct Screen {
    const char* scene;
    const char* button;
    std::function<void(test::GameApp&)> before;
};

void Quiz(test::GameApp& game) {
    game.StandIn("Result", 3);
    game.app.GetPrefs().SetString("GameMode", "Solo");
    game.app.GetPrefs().SetString("SelectedCategory", "Geeology");
}

const Screen kScreens[] = {
    {"MainMenu", "quickStartButton", [](test::GameApp& game) { game.StandIn("Level1", 2); }},
    {"Categories", "GeologyButton", [](test::GameApp& game) { game.StandIn("Level1", 2); }},
    {"GameModes", "SoloButton", [](test::GameApp& game) { game.StandIn("Level1", 2); }},
    {"Level1", "ButtonA", Quiz},
    {"SinglePlayer", "ButtonA", Quiz},
    {"Result", "TryAgainButton",
     [](test::GameApp& game) {
         game.StandIn("Level1", 2);
         game.app.GetPrefs().SetString("GameMode", "Solo");
     }},
    {"Lobby2Scene", "ConnectButton",
     [](test::GameApp& game) {
         // The name panel, as when the menu had no name.
         game.app.Statics<GameControllerMainMenu::Shared>().setNameFlag = false;
     }},
};

class SoundSlider : public testing::TestWithParam<std::tuple<int, float>> {};

TEST_P(SoundSlider, EverySoundOfTheScreenFollowsIt) {
    const Screen& screen = kScreens[std::get<0>(GetParam())];
    const float slider = std::get<1>(GetParam());
    sdk::room::InMemoryRoomServer rooms;
    GameSettings settings;
    settings.roomTransports = rooms.Transports();
    test::GameApp game(540, 960, settings);
    engine::ScriptedPlayer& player = game.player;

    // The slider is set on the main menu's settings panel.
    game.app.GetSceneManager().LoadScene(0);
    player.Frames(2);
    player.Type("nameField", "Ada");
    player.Click("ContinueAsGuestButton");
    player.Click("settings");
    player.Slide("soundVolumeSlider", slider);
    player.Click("settingsBackButton");

    screen.before(game);
    if (game.CurrentScene() != screen.scene) {
        player.Load(screen.scene);
    }
    // Until the button can be pressed (a quiz sets itself up first).
    ASSERT_TRUE(game.app.RunUntil(
        [&] {
            try {
                return player.Interactable(screen.button);
            } catch (const engine::PlayerError&) {
                return false;
            }
        },
        10));
    player.Wait(0.5);
    game.app.GetAudio().ClearPlays();
    player.Click(screen.button);
    player.Frames(2);

    int sounds = 0;
    for (const engine::AudioPlay& play : game.app.GetAudio().Plays()) {
        if (play.loop) {
            continue;  // the music has a slider of its own
        }
        ++sounds;
        if (slider == 0) {
            EXPECT_EQ(play.volume, 0) << play.clip;
        } else {
            EXPECT_GT(play.volume, 0) << play.clip;
        }
    }
    EXPECT_GT(sounds, 0) << "the button plays a sound";
}

std::string CaseName(const testing::TestParamInfo<SoundSlider::ParamType>& info) {
    const Screen& screen = kScreens[std::get<0>(info.param)];
    return std::string(screen.scene) + "_at_" + (std::get<1>(info.param) == 0 ? "0" : "1");
}

INSTANTIATE_TEST_SUITE_P(Screens, SoundSlider,
                         testing::Combine(testing::Range(0, int(std::size(kScreens))),
                                          testing::Values(0.0f, 1.0f)),
                         CaseName);

}  // namespace
}  // namespace tallyra
