// The mode screen: a mode is stored and the category screen opens.
#include <gtest/gtest.h>

#include "engine/Audio.h"
#include "engine/AudioSource.h"
#include "engine/Prefs.h"
#include "menus/GameModeController.h"
#include "support/GameApp.h"

namespace tallyra {
namespace {

class GameModesTest : public ::testing::Test {
protected:
    GameModesTest() { game.StandIn("MainMenu", 0); }

    void Open() {
        player.Load("GameModes");
        player.Frames(1);
        game.app.GetAudio().ClearPlays();
    }
    std::vector<std::string> Sounds() {
        std::vector<std::string> sounds;
        for (const engine::AudioPlay& play : game.app.GetAudio().Plays()) {
            if (play.clip != "music") {
                sounds.push_back(play.clip);
            }
        }
        return sounds;
    }

    test::GameApp game;
    // Binds to a member of `game`, so it has to stay declared after it.
    engine::ScriptedPlayer& player = game.player;
};

struct ModeCase {
    const char* button;
    const char* mode;
};

class ModeButtons : public GameModesTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeButtons, StoreTheModeAndOpenTheCategories) {
    // With Vs1 already stored, the Solo and Vs4 cases pass only if the click overwrites the old
    // value.
    game.app.GetPrefs().SetString("GameMode", "Vs1");
    Open();
    player.Click(GetParam().button);
    EXPECT_EQ(game.app.GetPrefs().GetString("GameMode"), GetParam().mode);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"click"});
    player.UntilScene("Categories", 1);
    player.Frames(1);
    // The mode screen logs no events; the category screen logs its own on opening.
    ASSERT_EQ(game.Analytics().Events().size(), 1u);
    EXPECT_EQ(game.Analytics().Events().front().contentType, "Categories Menu");
}

// The mode also becomes the test's name suffix, so each must be unique and a valid test name.
INSTANTIATE_TEST_SUITE_P(Modes, ModeButtons,
                         ::testing::Values(ModeCase{"SoloButton", "Solo"}, ModeCase{"Vs1Button", "Vs1"},
                                           ModeCase{"Vs4Button", "Vs4"}),
                         [](const auto& info) { return std::string(info.param.mode); });

TEST_F(GameModesTest, TheMainMenuButtonClicksAndGoesBackStoringNothing) {
    Open();
    player.Click("MainMenuButton");
    EXPECT_EQ(Sounds(), std::vector<std::string>{"click"});
    player.UntilScene("MainMenu", 1);
    // Nothing in this test or its fixture writes the key, so finding it would mean the screen
    // stored a mode.
    EXPECT_FALSE(game.app.GetPrefs().HasKey("GameMode"));
}

TEST_F(GameModesTest, EscapeGoesBackWithoutAClick) {
    Open();
    player.Key(engine::Key::Escape);
    player.UntilScene("MainMenu", 1);
    EXPECT_TRUE(Sounds().empty());
}

struct VolumeCase {
    const char* name;
    float stored;  // Negative: a fresh install.
    float volume;
};

class ClickVolume : public GameModesTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(ClickVolume, IsAFifthOfTheSoundSlider) {
    // A negative value leaves the key unset, so the screen falls back on its default. Zero is
    // stored, which keeps the muted case apart from a fresh install. The expected 0.1 of a fresh
    // install is a fifth of 0.5.
    if (GetParam().stored >= 0) {
        game.app.GetPrefs().SetFloat("SoundsVolume", GetParam().stored);
    }
    Open();
    player.Click("SoloButton");
    // Guards `back()`, which must not be called on an empty list. The muted case needs it too: its
    // click is still recorded as a play, with volume 0.
    ASSERT_FALSE(game.app.GetAudio().Plays().empty());
    EXPECT_FLOAT_EQ(game.app.GetAudio().Plays().back().volume, GetParam().volume);
}

INSTANTIATE_TEST_SUITE_P(Sliders, ClickVolume,
                         ::testing::Values(VolumeCase{"FreshInstall", -1, 0.1f}, VolumeCase{"Loud", 1, 0.2f},
                                           VolumeCase{"Muted", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The music of the menus plays on from screen to screen and follows the music slider.
TEST_F(GameModesTest, OneMusicTrackPlaysOnIntoTheCategoryScreen) {
    // Loads the scene directly because `Open` would clear the plays and lose the start of the
    // music, leaving a count of 0 below.
    player.Load("GameModes");
    player.Frames(1);
    player.Click("Vs1Button");
    player.UntilScene("Categories", 1);
    player.Frames(2);
    // The slider moves while the track is already playing, so the source has to pick up the new
    // value within one frame.
    game.app.GetPrefs().SetFloat("MusicVolume", 0.3f);
    player.Frames(1);
    int plays = 0;
    for (const engine::AudioPlay& play : game.app.GetAudio().Plays()) {
        plays += play.clip == "music" ? 1 : 0;
    }
    EXPECT_EQ(plays, 1);
    auto& music = player.Element("BackgroundMusic");
    // Compares addresses: the music object must live in the scene manager's kept scene, not in the
    // category scene.
    EXPECT_EQ(&music.GetScene(), &game.app.GetSceneManager().KeptScene());
    EXPECT_FLOAT_EQ(music.GetComponent<engine::AudioSource>()->volume, 0.3f);
}

}  // namespace
}  // namespace tallyra
