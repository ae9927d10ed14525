// The main menu as a player meets it: the name panel, the button sets, the sliders, the day count and
// every way out.
#include <gtest/gtest.h>

#include <regex>

#include "engine/Audio.h"
#include "engine/Prefs.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Web.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "menus/DeveloperKeys.h"
#include "menus/GameControllerMainMenu.h"
#include "online/GetNameScript.h"
#include "online/Lobby2ManagerScript.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "services/FacebookAndPlayFabManager.h"
#include "support/ConnectedGame.h"
#include "support/GameApp.h"

namespace tallyra {
namespace {

using Events = std::vector<sdk::analytics::RecordingAnalytics::Event>;

// Local midnight plus `hours` on that day.
std::time_t LocalTime(int year, int month, int day, int hours = 0) {
    // Goes through the machine's own time zone, so the dates below mean the same local day
    // wherever the tests run.
    std::tm when{};
    // std::tm counts years from 1900 and months from 0: 4 June 2020 is year 120, month 5, day 4.
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hours;
    // A negative value lets mktime work out whether daylight saving time applies on that date; a
    // fixed 0 or 1 could move the result by an hour.
    when.tm_isdst = -1;
    return std::mktime(&when);
}

// Every test gets a new game with empty shared state. Whatever the menu reads as it starts has to
// be set before Open or OpenAs.
class MainMenuTest : public ::testing::Test {
protected:
    MainMenuTest() {
        for (const auto& [scene, index] : {std::pair{"Categories", 1}, {"Lobby2Scene", 4}}) {
            game.StandIn(scene, index);
        }
        // A fixed clock far past the 59 days in which the game modes can be hidden, so the tests
        // don't depend on the real date. MainMenuDays puts its own dates here.
        game.app.Statics<GameControllerMainMenu::Clock>().now = [] { return LocalTime(2024, 3, 1, 12); };
    }

    // The frame after the load lets the scene run once before a test looks at it.
    void Open() {
        player.Load("MainMenu");
        player.Frames(1);
    }

    // Opens the menu and gives a name on the name panel.
    void OpenAs(const std::string& name) {
        // Works only while the name panel is up, so once per test; a second visit to the menu uses
        // Open.
        Open();
        // An empty name leaves the field untouched, which is how a player ends up as a guest.
        if (!name.empty()) {
            player.Type("nameField", name);
        }
        player.Click("ContinueAsGuestButton");
    }

    // The manager belongs to this game, so what a test changes on it before Open is there when the
    // menu starts.
    FacebookAndPlayFabManager& Manager() { return FacebookAndPlayFabManager::Instance(game.app); }
    const Events& Logged() { return game.Analytics().Events(); }
    // The volume of the menu's last click sound, as the device plays it.
    float LastClickVolume() {
        // The last sound is taken to be the click, so this must be read right after a button
        // press. With no sound yet it gives -1, which cannot be mistaken for a volume.
        const auto& plays = game.app.GetAudio().Plays();
        return plays.empty() ? -1 : plays.back().volume;
    }
    float SliderValue(const char* name) {
        return player.Element(name).GetComponent<engine::Slider>()->Value();
    }

    // The game must be declared before the player, because members are initialised in this order
    // and the reference is bound to a part of the game.
    test::GameApp game;
    engine::ScriptedPlayer& player = game.player;
};

// What the menu shows once a name is known. The game modes button hides only six of these nine;
// settings, aboutUs and leaderBoard stay on screen.
const char* const kMainSet[] = {"quickStartButton", "gameModesButton", "multiPlayerButton",
                                "rateUs",           "settings",        "quitButton",
                                "aboutUs",          "leaderBoard",     "welcomeTextGameObject"};
// What takes the place of the hidden six after a click on the game modes button.
const char* const kModeSet[] = {"SoloButton", "VS1Button", "VS4Button", "BackToMainMenuButton"};

TEST_F(MainMenuTest, AFirstStartShowsOnlyTheNamePanel) {
    Open();
    EXPECT_TRUE(player.Shown("GameStartNamePanel"));
    for (const char* name : kMainSet) {
        EXPECT_FALSE(player.Shown(name)) << name;
    }
    for (const char* name : kModeSet) {
        EXPECT_FALSE(player.Shown(name)) << name;
    }
}

TEST_F(MainMenuTest, AnEmptyNameMakesAGuestAndShowsTheMainSet) {
    OpenAs("");
    // Kept in a local string because the match below points into its text; matching against a
    // temporary would leave it dangling.
    const std::string name = game.app.Statics<GameControllerMainMenu::Shared>().mainMenuPlayerName;
    std::smatch number;
    // regex_match has to cover the whole name, so exactly three digits may follow "Guest". The
    // bounds below narrow them to 100 to 899.
    ASSERT_TRUE(std::regex_match(name, number, std::regex("Guest(\\d{3})"))) << name;
    EXPECT_GE(std::stoi(number[1]), 100);
    EXPECT_LE(std::stoi(number[1]), 899);
    EXPECT_EQ(player.Text("welcomeTextGameObject"), "Welcome: " + name);
    EXPECT_FALSE(player.Shown("GameStartNamePanel"));
    for (const char* element : kMainSet) {
        EXPECT_TRUE(player.Shown(element)) << element;
    }
    EXPECT_TRUE(game.app.Statics<GameControllerMainMenu::Shared>().setNameFlag);
}

// The two leading spaces join the one after the colon, so the welcome line has three spaces before
// "Ada". Nothing is trimmed on the way to the stored name either.
TEST_F(MainMenuTest, ATypedNameIsKeptAsTypedSpacesIncluded) {
    OpenAs("  Ada Lovelace ");
    EXPECT_EQ(game.app.Statics<GameControllerMainMenu::Shared>().mainMenuPlayerName, "  Ada Lovelace ");
    EXPECT_EQ(player.Text("welcomeTextGameObject"), "Welcome:   Ada Lovelace ");
}

TEST_F(MainMenuTest, ReturnInTheNameFieldContinuesAsTheButtonWould) {
    Open();
    player.Type("nameField", "Ada");
    // Typing leaves the field ready for the key, so Return goes to it without another click.
    player.Key(engine::Key::Return);
    EXPECT_FALSE(player.Shown("GameStartNamePanel"));
    EXPECT_EQ(player.Text("welcomeTextGameObject"), "Welcome: Ada");
}

// The field is no button look-alike, and a name past its limit is refused where the player sees it.
TEST_F(MainMenuTest, TheNameFieldLooksLikeAFieldAndShowsItsLimit) {
    Open();
    auto* box = player.Element("nameField").GetComponent<engine::Image>();
    auto* button = player.Element("ContinueAsGuestButton").GetComponent<engine::Image>();
    ASSERT_NE(box, nullptr);
    // Sprites are compared as pointers: the field and the button must not share one picture.
    EXPECT_NE(box->sprite, button->sprite);
    EXPECT_NE(player.Tint("nameField"), player.Tint("ContinueAsGuestButton"));
    EXPECT_EQ(player.Element("nameFieldText").GetComponent<engine::Text>()->alignment,
              engine::TextAnchor::MiddleLeft);
    EXPECT_EQ(player.Text("nameFieldCounter"), "0/20");

    // The typed name has 25 characters. The first 17 are "Augusta Ada King " with its space, so
    // the limit of 20 leaves room for "Lov" and the last five are refused.
    player.Type("nameField", "Augusta Ada King Lovelace");
    EXPECT_EQ(player.Text("nameField"), "Augusta Ada King Lov");
    EXPECT_EQ(player.Text("nameFieldCounter"), "20/20");
    // Bound after the typing, while the refusal is still showing; both colours are checked against
    // the field's own setting.
    const engine::InputField& field = *player.Element("nameField").GetComponent<engine::InputField>();
    EXPECT_EQ(player.Tint("nameFieldCounter"), field.refusedColor) << "the counter shows the refusal";
    EXPECT_EQ(field.CurrentFrameColor(), field.refusedColor) << "and so does the frame";
    // The name that is stored is the one the player sees, cut at 20, and not the 25 characters
    // typed.
    player.Key(engine::Key::Return);
    EXPECT_EQ(game.app.Statics<GameControllerMainMenu::Shared>().mainMenuPlayerName, "Augusta Ada King Lov");
}

TEST_F(MainMenuTest, AfterANameTheMenuReopensOnTheMainSetWithTheNameKept) {
    OpenAs("Ada");
    // Only the scene is loaded again. The name lives in the game's shared state, so it outlasts
    // the first menu and no name panel is needed.
    Open();
    EXPECT_FALSE(player.Shown("GameStartNamePanel"));
    EXPECT_TRUE(player.Shown("quickStartButton"));
    EXPECT_EQ(player.Text("welcomeTextGameObject"), "Welcome: Ada");
}

TEST_F(MainMenuTest, QuickStartStoresSoloAndQuickStartAndLoadsTheQuizAtOnce) {
    OpenAs("Ada");
    // Set after the menu has opened, because its start clears the flag as well. Found false below,
    // it must have been cleared by the quick start button.
    game.app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate = true;
    player.Click("quickStartButton");
    EXPECT_EQ(game.CurrentScene(), "Level1");
    EXPECT_EQ(game.app.GetPrefs().GetString("GameMode"), "Solo");
    EXPECT_EQ(game.app.GetPrefs().GetString("SelectedCategory"), "QuickStart");
    EXPECT_EQ(game.app.Statics<GetNameScript::Shared>().Username, "Ada");
    EXPECT_FALSE(game.app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate);
    // Only the last event is compared, so events logged earlier by the menu don't matter. Its
    // second part is text, not a number.
    EXPECT_EQ(Logged().back(), (sdk::analytics::RecordingAnalytics::Event{"Quick Start Button Click", "1"}));
    EXPECT_TRUE(player.Shown("AdvertPanel"));
}

TEST_F(MainMenuTest, MultiplayerStoresVs1AndQuickStartWhateverCameBefore) {
    // Left over from an earlier choice. Both must be overwritten, or the lobby would be entered
    // for the wrong mode and category.
    game.app.GetPrefs().SetString("GameMode", "Vs4");
    game.app.GetPrefs().SetString("SelectedCategory", "Biology");
    OpenAs("Ada");
    player.Click("multiPlayerButton");
    EXPECT_EQ(game.CurrentScene(), "Lobby2Scene");
    EXPECT_EQ(game.app.GetPrefs().GetString("GameMode"), "Vs1");
    EXPECT_EQ(game.app.GetPrefs().GetString("SelectedCategory"), "QuickStart");
    EXPECT_EQ(Logged().back(), (sdk::analytics::RecordingAnalytics::Event{"MultiPlayerButtonClick", "6"}));
    EXPECT_TRUE(player.Shown("AdvertPanel"));
}

// Going back is not the exact reverse of going in: five of the six hidden elements return and the
// welcome line stays hidden.
TEST_F(MainMenuTest, GameModesThenBackBringsTheFiveButtonsBackButNotTheWelcomeLine) {
    OpenAs("Ada");
    player.Click("gameModesButton");
    for (const char* name : {"quickStartButton", "gameModesButton", "multiPlayerButton", "rateUs",
                             "quitButton", "welcomeTextGameObject"}) {
        EXPECT_FALSE(player.Shown(name)) << name;
    }
    for (const char* name : kModeSet) {
        EXPECT_TRUE(player.Shown(name)) << name;
    }
    // These three belong to the main set but are left alone by the switch.
    for (const char* name : {"settings", "aboutUs", "leaderBoard"}) {
        EXPECT_TRUE(player.Shown(name)) << name;
    }
    // The name is already handed on here, before a mode is chosen, so the mode buttons can rely on
    // it.
    EXPECT_EQ(game.app.Statics<GetNameScript::Shared>().Username, "Ada");

    player.Click("BackToMainMenuButton");
    for (const char* name :
         {"quickStartButton", "gameModesButton", "multiPlayerButton", "rateUs", "quitButton"}) {
        EXPECT_TRUE(player.Shown(name)) << name;
    }
    for (const char* name : kModeSet) {
        EXPECT_FALSE(player.Shown(name)) << name;
    }
    EXPECT_FALSE(player.Shown("welcomeTextGameObject"));
}

// One mode button, the value it must store under GameMode, and the label and number of the event
// it must log.
struct ModeCase {
    const char* button;
    const char* mode;
    const char* label;
    const char* number;
};

// Takes its set-up from the fixture above and adds the parameter, so the helpers work here
// unchanged.
class MainMenuModes : public MainMenuTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(MainMenuModes, EachModeButtonStoresItsModeAndOpensTheCategories) {
    const ModeCase& c = GetParam();
    OpenAs("Ada");
    // The mode buttons are hidden until this click.
    player.Click("gameModesButton");
    player.Click(c.button);
    EXPECT_EQ(game.CurrentScene(), "Categories");
    EXPECT_EQ(game.app.GetPrefs().GetString("GameMode"), c.mode);
    EXPECT_EQ(Logged().back(), (sdk::analytics::RecordingAnalytics::Event{c.label, c.number}));
}

INSTANTIATE_TEST_SUITE_P(Buttons, MainMenuModes,
                         ::testing::Values(ModeCase{"SoloButton", "Solo", "Solo button Click", "3"},
                                           ModeCase{"VS1Button", "Vs1", "VS1ButtonClick", "4"},
                                           ModeCase{"VS4Button", "Vs4", "VS4ButtonClick", "5"}),
                         [](const auto& info) { return std::string(info.param.button); });

// One rule for the menu's sounds: a fifth of the sound slider's value, while it is dragged as at every start.
TEST_F(MainMenuTest, TheSoundSliderSetsTheMenuVolumeToAFifthOfItAtOnceAndAtTheNextStart) {
    OpenAs("Ada");
    // A fresh install: both sliders at 0.4, clicks at 0.4 x 0.2, and placing the sliders stored nothing.
    EXPECT_FLOAT_EQ(SliderValue("musicVolumeSlider"), 0.4f);
    EXPECT_FLOAT_EQ(SliderValue("soundVolumeSlider"), 0.4f);
    EXPECT_FLOAT_EQ(LastClickVolume(), 0.08f);
    EXPECT_FALSE(game.app.GetPrefs().HasKey("SoundsVolume"));
    EXPECT_FALSE(game.app.GetPrefs().HasKey("MusicVolume"));

    // The sliders are moved with their panel open, as a player would do it.
    player.Click("settings");
    player.Slide("soundVolumeSlider", 1.0f);
    // The music is moved last and to another value, so a click that followed the wrong slider
    // would play at 0.7 x 0.2 = 0.14 and not at the expected 0.2.
    player.Slide("musicVolumeSlider", 0.7f);
    EXPECT_FLOAT_EQ(game.app.GetPrefs().GetFloat("SoundsVolume"), 1.0f);
    EXPECT_FLOAT_EQ(game.app.GetPrefs().GetFloat("MusicVolume"), 0.7f);
    player.Click("settingsBackButton");
    // The back button's click is the first sound after the slide, at 1.0 x 0.2, so the new volume
    // holds without a restart of the menu.
    EXPECT_FLOAT_EQ(LastClickVolume(), 0.2f);
    EXPECT_FALSE(player.Shown("settingsPanel"));

    // The second start has to place the sliders from the stored values and no longer at 0.4.
    Open();
    EXPECT_FLOAT_EQ(SliderValue("soundVolumeSlider"), 1.0f);
    EXPECT_FLOAT_EQ(SliderValue("musicVolumeSlider"), 0.7f);
    player.Click("settings");
    // This click comes from the newly loaded menu, which must have worked out its volume from the
    // stored 1.0.
    EXPECT_FLOAT_EQ(LastClickVolume(), 0.2f);
}

// The clock's time and the switch go in; the logged day count and whether the game modes button
// shows come out.
struct DayCase {
    const char* name;
    std::time_t now;
    bool hideGameModes;
    long long days;
    bool modesShown;
};

class MainMenuDays : public MainMenuTest, public ::testing::WithParamInterface<DayCase> {};

TEST_P(MainMenuDays, TheGameModesHideForTheFirst59DaysWhenTheSwitchIsOn) {
    const DayCase& c = GetParam();
    // Replaces the fixture's clock before the menu starts. The time is copied into the function,
    // so it does not depend on the case object.
    game.app.Statics<GameControllerMainMenu::Clock>().now = [now = c.now] { return now; };
    Manager().hideGameModes = c.hideGameModes;
    OpenAs("Ada");
    EXPECT_TRUE(game.app.GetLog().Contains("Days Difference :" + std::to_string(c.days)));
    // The choice is also kept on the manager, where the results screen looks it up to hide its
    // change topic button.
    EXPECT_EQ(Manager().modesHidden, !c.modesShown);
    EXPECT_EQ(player.Shown("gameModesButton"), c.modesShown);
    // Whatever brings the main set back keeps that choice.
    for (const char* button : {"settings", "aboutUs"}) {
        player.Click(button);
        player.Click(std::string(button) == "settings" ? "settingsBackButton" : "aboutUsBackButton");
        EXPECT_EQ(player.Shown("gameModesButton"), c.modesShown) << "after " << button;
    }
}

// The figures fit whole days counted from the start of 6 April 2020. 4 June at 18:00 is 59 days
// and 18 hours later and gives 59; 5 June at 9:00 gives 60 and shows the modes. Noon on 5 April is
// half a day too early and is cut to 0, not rounded down to -1. Zero and negative counts hide the
// modes like any count below 60, and with the switch off the count has no effect.
INSTANTIATE_TEST_SUITE_P(
    Dates, MainMenuDays,
    ::testing::Values(DayCase{"FourthOfJuneIs59", LocalTime(2020, 6, 4, 18), true, 59, false},
                      DayCase{"FifthOfJuneIs60", LocalTime(2020, 6, 5, 9), true, 60, true},
                      DayCase{"SwitchOffShowsThemOn59", LocalTime(2020, 6, 4, 18), false, 59, true},
                      DayCase{"AClockBeforeTheStartHides", LocalTime(2020, 4, 5, 12), true, 0, false},
                      DayCase{"AClockYearsBeforeHides", LocalTime(2019, 1, 1), true, -461, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainMenuTest, StartingTheMenuEndsOnlinePlay) {
    // Both values are what a duel leaves behind; they are set before the menu loads because its
    // start has to reset them.
    game.app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate = true;
    game.app.Statics<Lobby2ManagerScript::Shared>().playerCountAtLevelExecution = 2;
    Open();
    EXPECT_FALSE(game.app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate);
    EXPECT_EQ(game.app.Statics<Lobby2ManagerScript::Shared>().playerCountAtLevelExecution, 0);
}

// After a quiz that followed a lonely lobby the results screen leaves the room connection open; the menu
// closes it when it starts.
TEST(MainMenuRoom, StartingTheMenuDisconnectsFromTheRoomService) {
    test::ConnectedGame game;
    // Must succeed first, since the wait below would pass at once on a client that was never
    // connected.
    ASSERT_TRUE(game.Connect());
    game.app.Statics<Lobby2ManagerScript::Shared>().playerCountAtLevelExecution = 1;
    game.player.Load("MainMenu");
    game.player.Frames(1);
    // The connection closes over some frames, not within the load, so it is waited for.
    EXPECT_TRUE(game.FramesUntil([&] { return !game.Client().IsConnected(); }));
    EXPECT_EQ(game.app.Statics<Lobby2ManagerScript::Shared>().playerCountAtLevelExecution, 0);
}

TEST_F(MainMenuTest, TheAboutPanelOpensItsPagesAndMoreQuizzesClicksTwice) {
    OpenAs("Ada");
    player.Click("aboutUs");
    EXPECT_TRUE(player.Shown("aboutUsPanel"));
    // Drops the sounds of the name panel and of opening the about panel, so the count below covers
    // just the three buttons.
    game.app.GetAudio().ClearPlays();
    player.Click("aboutUsPrivacyPolicyButton");
    player.Click("MoreQuizzesButton");
    player.Click("OthersButton");
    const GameSettings settings;
    // The fixture's game is built with default settings, so a default object gives the expected
    // addresses. The last two buttons open the same page.
    EXPECT_EQ(game.app.GetWeb().OpenedUrls(),
              (std::vector<std::string>{settings.privacyPolicyUrl, settings.publisherStoreUrl,
                                        settings.publisherStoreUrl}));
    // One sound for the privacy policy, two for more quizzes and one for the others button make
    // four.
    EXPECT_EQ(game.app.GetAudio().Plays().size(), 4u);
    // Still the last event after all three clicks, so the two store buttons log none of their own.
    EXPECT_EQ(Logged().back(),
              (sdk::analytics::RecordingAnalytics::Event{"PrivacyPolicyButtonClicked", "9"}));
    player.Click("aboutUsBackButton");
    EXPECT_FALSE(player.Shown("aboutUsPanel"));
    EXPECT_EQ(game.CurrentScene(), "MainMenu");
}

TEST_F(MainMenuTest, TheMenuWearsTheAccountManagersLook) {
    FacebookAndPlayFabManager& look = Manager();
    // Each call makes a new sprite. The checks below compare pointers, so one picture put in the
    // place of another is noticed even though all have the same size.
    auto sprite = [] { return engine::Sprite::Create(std::make_shared<engine::Texture>(2, 2)); };
    look.genericTitleButtonImage = sprite();
    look.genericButtonImage = sprite();
    look.genericSettingsButtonImage = sprite();
    look.genericAboutUsButtonImage = sprite();
    look.genericRateUsButtonImage = sprite();
    look.genericLeaderboardButtonImage = sprite();
    look.genericLoadingImage = sprite();
    look.genericTitleButtonText->color = {0.1f, 0.2f, 0.3f, 1};
    look.genericButtonText->color = {0.4f, 0.5f, 0.6f, 1};
    // The look is complete before the menu opens, because the menu takes it over from the manager.
    OpenAs("Ada");
    auto picture = [&](const char* name) {
        return player.Element(name).GetComponent<engine::Image>()->sprite;
    };
    EXPECT_EQ(picture("titleButton"), look.genericTitleButtonImage);
    EXPECT_EQ(player.Tint("titleButtonText"), look.genericTitleButtonText->color);
    EXPECT_EQ(picture("settings"), look.genericSettingsButtonImage);
    EXPECT_EQ(picture("aboutUs"), look.genericAboutUsButtonImage);
    EXPECT_EQ(picture("rateUs"), look.genericRateUsButtonImage);
    EXPECT_EQ(picture("leaderBoard"), look.genericLeaderboardButtonImage);
    EXPECT_EQ(picture("loadingButton"), look.genericLoadingImage);
    // Each of these has its label in a separate element named after the button with "Text" added,
    // as in quitButtonText.
    for (const char* pair : {"quickStartButton", "gameModesButton", "multiPlayerButton", "quitButton",
                             "SoloButton", "VS1Button", "VS4Button", "BackToMainMenuButton",
                             "leaderboardShareButton", "leaderboardBackButton", "leaderboardDailyButton",
                             "settingsBackButton", "aboutUsBackButton", "aboutUsPrivacyPolicyButton"}) {
        EXPECT_EQ(picture(pair), look.genericButtonImage) << pair;
        EXPECT_EQ(player.Tint(std::string(pair) + "Text"), look.genericButtonText->color) << pair;
    }
    // The labels of these two are reached through the button itself and not by an element name.
    for (const char* button : {"yourStatsButton", "statsBackButton"}) {
        EXPECT_EQ(picture(button), look.genericButtonImage) << button;
        EXPECT_EQ(player.Element(button).GetComponent<engine::Button>()->Label()->color,
                  look.genericButtonText->color)
            << button;
    }
}

TEST_F(MainMenuTest, EscapeClicksAndQuits) {
    OpenAs("Ada");
    // Leaves only the sound of the Escape key to count.
    game.app.GetAudio().ClearPlays();
    player.Key(engine::Key::Escape);
    EXPECT_TRUE(game.app.QuitRequested());
    EXPECT_EQ(game.app.GetAudio().Plays().size(), 1u);
}

TEST_F(MainMenuTest, TheQuitButtonQuits) {
    OpenAs("Ada");
    player.Click("quitButton");
    EXPECT_TRUE(game.app.QuitRequested());
}

TEST_F(MainMenuTest, TheDKeyDeletesEveryStoredValueButNotWhileTheNameIsTyped) {
    // The game here is not built as a developer's, so the switch is turned on directly.
    game.app.Statics<DeveloperKeys>().enabled = true;
    game.app.GetPrefs().SetInt("playerHighScore", 40);
    Open();
    // The field still has the keyboard after typing, so the D that follows belongs to the name and
    // must delete nothing.
    player.Type("nameField", "Ada");
    player.Key(engine::Key::D);
    EXPECT_TRUE(game.app.GetPrefs().HasKey("playerHighScore"));
    player.Click("ContinueAsGuestButton");
    // With the name panel gone the same key reaches the menu and wipes the values.
    player.Key(engine::Key::D);
    EXPECT_FALSE(game.app.GetPrefs().HasKey("playerHighScore"));
}

}  // namespace
}  // namespace tallyra
