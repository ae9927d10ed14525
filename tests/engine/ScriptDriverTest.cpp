#include <gtest/gtest.h>

#include <sstream>

#include "engine/Prefs.h"
#include "engine/SceneManager.h"
#include "engine/ScriptDriver.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "support/TestApp.h"
#include "support/UiBuilder.h"

namespace {

using tallyra::test::MakeButton;

// A small menu: a counter button, a hidden and a locked button, a name field and a slider.
void BuildMenu(engine::Scene& scene) {
    engine::Object& canvas = tallyra::test::MakeCanvas(scene);
    engine::Button& count = MakeButton(canvas, "CountButton", {540, 1500}, "Clicked 0");
    count.onClick = [&count, n = 0]() mutable { count.Label()->text = "Clicked " + std::to_string(++n); };
    MakeButton(canvas, "HiddenButton", {540, 1200}).GetObject().SetActive(false);
    MakeButton(canvas, "LockedButton", {540, 900}).interactable = false;
    engine::Button& play = MakeButton(canvas, "PlayClicked", {540, 300}, "Play");
    play.onClick = [&scene] { scene.GetApp().GetSceneManager().LoadSceneAsync("Level1"); };
    engine::Object& field = tallyra::test::MakeElement(canvas, "NameField", {540, 700}, {600, 100});
    field.AddComponent<engine::InputField>();
    tallyra::test::MakeElement(canvas, "VolumeSlider", {540, 500}, {600, 50}).AddComponent<engine::Slider>();
}

struct Script : ::testing::Test {
    tallyra::test::TestApp t;
    std::ostringstream out;
    std::ostringstream err;

    void SetUp() override {
        t.app.GetSceneManager().Register("MainMenu", 0, BuildMenu);
        t.app.GetSceneManager().Register("Level1", 1, [](engine::Scene& scene) {
            tallyra::test::MakeCanvas(scene).GetComponent<engine::Canvas>();
        });
    }
    int Run(const std::string& script) {
        std::istringstream in(script);
        return engine::ScriptDriver(t.app, out, err).Run(in);
    }
};

TEST_F(Script, PlaysAMenuAndPrintsWhatTheScreenShows) {
    int code = Run(R"(# a session
load MainMenu
click CountButton
click CountButton   # twice
print CountButton
shown HiddenButton
interactable LockedButton
tint CountButton
type NameField Ada Lovelace
print NameField
key Ctrl+A
key Ctrl+X
type NameField Ada
key Home
key Ctrl+V
print NameField
slide VolumeSlider 0.75
set int playerHighScore 40
get int playerHighScore
get float playerHighScore
set text GameMode Vs1
get text GameMode
wait 0.5
frames 3
click PlayClicked
until-scene Level1 2
scene
)");
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out.str(),
              "CountButton: Clicked 2\n"
              "HiddenButton: hidden\n"
              "LockedButton: no\n"
              "CountButton: 1.000 1.000 1.000 1.000\n"
              "NameField: Ada Lovelace\n"
              "NameField: Ada LovelaceAda\n"
              "playerHighScore: 40\n"
              "playerHighScore: (absent)\n"
              "GameMode: Vs1\n"
              "Level1\n");
    EXPECT_EQ(t.app.GetPrefs().GetInt("playerHighScore", 0), 40);
}

struct Failure {
    const char* name;
    std::string script;
    std::string message;
};

class ScriptErrors : public Script, public ::testing::WithParamInterface<Failure> {};

TEST_P(ScriptErrors, StopTheRunWithTheLineNumberAndANonZeroExit) {
    EXPECT_EQ(
        Run("load MainMenu\n# comment\nprint CountButton\n" + GetParam().script + "\nprint CountButton\n"),
        1);
    EXPECT_EQ(out.str(), "CountButton: Clicked 0\n");  // What ran before the error was written out.
    EXPECT_EQ(err.str(), "line 4: " + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Script, ScriptErrors,
    ::testing::Values(Failure{"UnknownCommand", "press CountButton", "unknown command 'press'"},
                      Failure{"UnknownElement", "click StartButton", "no element named 'StartButton'"},
                      Failure{"HiddenButton", "click HiddenButton", "'HiddenButton' is hidden"},
                      Failure{"LockedButton", "click LockedButton", "'LockedButton' is not interactable"},
                      Failure{"NotAButton", "click NameField/Text", "no element named 'NameField/Text'"},
                      Failure{"UnknownKey", "key Banana", "unknown key 'Banana'"},
                      Failure{"BadNumber", "wait soon", "'soon' is not a number"},
                      Failure{"UnknownScene", "load Lobby2Scene", "no scene named 'Lobby2Scene'"},
                      Failure{
                          "SceneNeverComes", "until-scene Level1 0.5",
                          "the scene 'Level1' did not come within 0.5 s (the current scene is 'MainMenu')"},
                      Failure{"MissingArgument", "slide VolumeSlider", "missing value"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
