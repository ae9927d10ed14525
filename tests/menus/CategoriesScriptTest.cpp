// The category screen as a player meets it: every topic button, the loading panel, the way back.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Audio.h"
#include "engine/Prefs.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "menus/CategoriesScript.h"
#include "quiz/QuestionBank.h"
#include "services/FacebookAndPlayFabManager.h"
#include "support/BankAnswers.h"
#include "support/GameApp.h"
#include "support/ScrollTo.h"

namespace tallyra {
namespace {

using Event = sdk::analytics::RecordingAnalytics::Event;

// Keeps, with each event, how many sounds had played by then, so a test sees whether an event came before
// the click sound.
class OrderedAnalytics : public sdk::analytics::RecordingAnalytics {
public:
    // The audio is kept by reference, so it has to outlive this recorder; the fixture passes the
    // audio of the same app that takes the recorder as its service.
    explicit OrderedAnalytics(engine::Audio& audio) : audio_(audio) {}
    void LogSelectContent(const std::string& contentType, const std::string& itemId) override {
        // The count covers plays of every clip, not just the click, so 0 means that nothing at all
        // had sounded since the last ClearPlays.
        playsBefore.push_back(audio_.Plays().size());
        RecordingAnalytics::LogSelectContent(contentType, itemId);
    }
    // One entry per LogSelectContent call, in call order. Clear() is not overridden here and
    // leaves this list alone, so a test that reads it empties both together; otherwise front()
    // would belong to an earlier event.
    std::vector<size_t> playsBefore;

private:
    engine::Audio& audio_;
};

// Runs the category screen in a whole app with a scripted player, and swaps in the ordered
// recorder so that events and sounds can be compared. Googletest builds a new fixture for each
// test, so stored prefs and records are not shared through it.
class CategoriesTest : public ::testing::Test {
protected:
    CategoriesTest() {
        game.StandIn("MainMenu", 0);
        game.StandIn("Result", 3);
        auto analytics = std::make_unique<OrderedAnalytics>(game.app.GetAudio());
        // The raw pointer is taken before the move, since the unique_ptr is empty afterwards. The
        // app owns the recorder from then on, and this pointer is good just as long as the app
        // keeps that service.
        events = analytics.get();
        game.app.SetService<sdk::analytics::AnalyticsService>(std::move(analytics));
    }

    // Opens the category screen after the mode was stored, as the menus do.
    void Open(const std::string& mode = "Solo") {
        game.app.GetPrefs().SetString("GameMode", mode);
        player.Load("Categories");
        player.Frames(1);
    }
    // Scrolls to a topic and taps it, with the records cleared first.
    void Tap(const std::string& button) {
        // The list is longer than its view, so the topic has to be brought into sight before it
        // can be clicked. Scrolling comes before the clearing, which leaves the records holding
        // what the click itself caused.
        test::ScrollTo(game.app, button);
        // Opening the screen has already logged "Categories Menu"; without this the checks on a
        // topic's events would find that one in front.
        events->Clear();
        events->playsBefore.clear();
        game.app.GetAudio().ClearPlays();
        player.Click(button);
    }
    // Counts plays of the "click" clip alone, so any other sound does not disturb the tests that
    // expect exactly one click or none.
    int Clicks() {
        int clicks = 0;
        for (const engine::AudioPlay& play : game.app.GetAudio().Plays()) {
            clicks += play.clip == "click" ? 1 : 0;
        }
        return clicks;
    }
    // Whether the question on screen is one of that category's set.
    bool AsksFrom(const std::string& key) {
        // Looks the shown text up among the questions of the category's answer table. It proves
        // membership and no more: a question that stood in two sets would pass for either.
        return test::RightAnswers(key).contains(player.Text("Question"));
    }

    test::GameApp game;
    // Bound to a member of game, so game has to stay declared above it: members are initialised in
    // the order of their declaration.
    engine::ScriptedPlayer& player = game.player;
    OrderedAnalytics* events = nullptr;
};

struct TopicCase {
    const char* button;
    // Serves both as the expected "SelectedCategory" pref and as the name of the bank's set, so
    // the spelling has to match exactly: GeologyButton goes with "Geeology", CombinedTopicsButton
    // with "QuickStart".
    const char* key;
    const char* label;  // Empty: the topic logs no event.
    // Compared as text together with the label, and ignored when the label is empty.
    const char* id;
};

// Joins the fixture with googletest's parameter interface, so the table-driven test and the plain
// TEST_F cases share the same set-up and helpers.
class CategoryButtons : public CategoriesTest, public ::testing::WithParamInterface<TopicCase> {};

TEST_P(CategoryButtons, StoreTheirKeyLogTheirEventBeforeTheClickAndLoadTheQuizBehindThePanel) {
    const TopicCase& topic = GetParam();
    Open();
    Tap(topic.button);

    EXPECT_EQ(game.app.GetPrefs().GetString("SelectedCategory"), topic.key);
    // The pref check alone would pass if screen and table shared the same misspelt key; asking the
    // bank for statements under that key catches it.
    EXPECT_FALSE(QuestionBank::StatementsFor(topic.key).empty()) << "the bank has no set for " << topic.key;
    EXPECT_EQ(game.app.GetPrefs().GetString("GameMode"), "Solo");
    EXPECT_EQ(Clicks(), 1);
    if (*topic.label == '\0') {
        EXPECT_TRUE(events->Events().empty());
    } else {
        // An ASSERT, because the next line calls front(): with no event logged that list would be
        // empty and the call undefined.
        ASSERT_EQ(events->Events(), (std::vector<Event>{{topic.label, topic.id}}));
        EXPECT_EQ(events->playsBefore.front(), 0u) << "the event must come before the click sound";
    }
    EXPECT_TRUE(player.Shown("LoadingPanel"));
    EXPECT_FALSE(player.Shown("CategoriesPanel"));
    // The quiz loads in the background while the screen runs on.
    EXPECT_EQ(game.CurrentScene(), "Categories");
    // Checked before any further frames are asked for: the topic's load is under way while the
    // category screen is still the current scene.
    EXPECT_TRUE(game.app.GetSceneManager().LoadPending());
    player.UntilScene("Level1", 1);
}

// The button names double as test names, so each must be unique and made of letters, digits or
// underscores, as googletest demands. A new topic needs a row here; nothing in this test notices a
// button that the table leaves out.
INSTANTIATE_TEST_SUITE_P(
    AllTopics, CategoryButtons,
    ::testing::Values(
        TopicCase{"CrustMantleAndCoreButton", "Crust,Mantle and Core", "", ""},
        TopicCase{"GeologicalAtmosphereButton", "Geological Atmosphere", "", ""},
        TopicCase{"WindButton", "Wind", "", ""},
        TopicCase{"RocksBasicTermsButton", "Rocks Basic Terms", "", ""},
        TopicCase{"FoldsPartsAndClassificationsButton", "Folds parts and Classifications", "", ""},
        TopicCase{"ClassificationOfFoldsAndMiscellaneousTypesButton",
                  "Classification of Folds and Miscellaneous Types", "", ""},
        TopicCase{"FaultTerminologyButton", "Fault Terminology", "", ""},
        TopicCase{"EffectsAndRecognitionOfFaultingButton", "Effects and Recognition of Faulting", "", ""},
        TopicCase{"GeologicalJointsClassificationAndTerminologyButton",
                  "Geological Joints Classification and Terminology", "", ""},
        TopicCase{"PhysicalPropertiesButton", "Physical Properties", "", ""},
        TopicCase{"FormationAndDescriptiveStudyOfMineralsButton",
                  "Formation and Descriptive Study of Minerals", "", ""},
        TopicCase{"IgneousRocksButton", "Igneous Rocks", "", ""},
        TopicCase{"SedimentaryRocksAndRocksFormationsButton", "Sedimentary Rocks and Rocks Formations", "",
                  ""},
        TopicCase{"MetamorphismAndMetamorphicRocksButton", "Metamorphism and Metamorphic Rocks", "", ""},
        TopicCase{"OreDepositsAndGroundWaterButton", "Ore Deposits and Ground Water", "", ""},
        TopicCase{"RockAquifersAndEarthquakesButton", "Rock Aquifers and Earthquakes", "", ""},
        TopicCase{"MassMovementsDamsAndGeologicalCharacteristicsButton",
                  "Mass Movements, Dams and Geological Characteristics", "", ""},
        TopicCase{"GeologicalSiltingAndTunnelsButton", "Geological, Silting and Tunnels", "", ""},
        TopicCase{"MountainsValleysAndLakesButton", "Mountains, Valleys and Lakes", "", ""},
        TopicCase{"WorksOfStreamsRiversAndSeaButton", "Works of Streams, Rivers and Sea", "", ""},
        TopicCase{"CombinedTopicsButton", "QuickStart", "", ""},
        TopicCase{"IslamicHistoryButton", "IslamicHistory", "", ""},
        TopicCase{"IslamicKnowledgeButton", "IslamicKnowledge", "", ""},
        TopicCase{"BiologyButton", "Biology", "Biology Category Button Click", "27"},
        TopicCase{"BiotechnologyButton", "Biotechnology", "Biotechnology Category Button Click", "28"},
        TopicCase{"BotanyButton", "Botany", "Botany Category Button Click", "29"},
        TopicCase{"ChemistryButton", "Chemistry", "Chemistry Category Button Click", "30"},
        TopicCase{"ComputerScienceButton", "ComputerScience", "Computer Science Category Button Click", "31"},
        TopicCase{"SpaceAndUniverseButton", "SpaceAndUniverse", "Space and Universe Category Button Click",
                  "32"},
        TopicCase{"GeneralKnowledgeButton", "GeneralKnowledge", "General Knowledge Category Button Click",
                  "33"},
        TopicCase{"GeneralScienceButton", "GeneralScience", "General Science Category Button Click", "34"},
        TopicCase{"GeologyButton", "Geeology", "Geology Category Button Click", "35"},
        TopicCase{"LogicAndIQButton", "LogicAndIQ", "Logic and IQ Category Button Click", "36"},
        TopicCase{"MathematicsButton", "Mathematics", "Mathematics Category Button Click", "37"},
        TopicCase{"PhysicsButton", "Physics", "Physics Category Button Click", "38"},
        TopicCase{"ZoologyButton", "Zoology", "Zoology Category Button Click", "39"},
        TopicCase{"UnitedStatesButton", "UnitedStates", "United States Category Button Click", "40"},
        TopicCase{"AustraliaButton", "Australia", "Australia Category Button Click", "41"},
        TopicCase{"ChinaButton", "China", "China Category Button Click", "42"},
        TopicCase{"EnglandButton", "England", "England Category Button Click", "43"},
        TopicCase{"GermanyButton", "Germany", "Germany Category Button Click", "44"},
        TopicCase{"GreeceButton", "Greece", "Greece Category Button Click", "45"},
        TopicCase{"VelorianButton", "Velorian", "Velorian Category Button Click", "450"},
        TopicCase{"HalloweenButton", "Halloween", "Halloween Category Button Click", "46"},
        TopicCase{"IndiaButton", "India", "India Category Button Click", "47"},
        TopicCase{"JapaneseButton", "Japanese", "Japanese Category Button Click", "48"},
        TopicCase{"SpainButton", "Spain", "Spain Category Button Click", "49"},
        TopicCase{"WorldWar1Button", "WorldWar1", "World War 1 Category Button Click", "50"},
        TopicCase{"WorldWar2Button", "WorldWar2", "World War 2 Category Button Click", "51"}),
    [](const auto& info) { return std::string(info.param.button); });

// The table test stops once the quiz scene is reached. This one goes on to the first question,
// which shows that the stored key really selects the set, here for the button whose name and key
// differ in spelling.
TEST_F(CategoriesTest, GeologyPlaysTheGeologySet) {
    Open();
    Tap("GeologyButton");
    player.UntilScene("Level1", 1);
    player.Frames(2);
    EXPECT_TRUE(AsksFrom("Geeology")) << player.Text("Question");
}

// Picks the mode by its button instead of writing the pref through Open, so the handover between
// the two screens is covered as well.
TEST_F(CategoriesTest, AModeFromTheModeScreenAndATopicStartThatQuiz) {
    player.Load("GameModes");
    player.Frames(1);
    player.Click("Vs4Button");
    player.UntilScene("Categories", 1);
    player.Frames(1);
    Tap("BiologyButton");
    player.UntilScene("Level1", 1);
    player.Frames(2);
    EXPECT_TRUE(AsksFrom("Biology")) << player.Text("Question");
    // Vs4 means the player and three opponents, hence the panels 2 to 4.
    for (const char* panel : {"Player2Panel", "Player3Panel", "Player4Panel"}) {
        EXPECT_TRUE(player.Shown(panel)) << panel;
    }
}

TEST_F(CategoriesTest, OpeningLogsTheScreenEventAndSetsTheClickVolume) {
    Open();
    EXPECT_EQ(events->Events(), (std::vector<Event>{{"Categories Menu", "26"}}));
    Tap("WindButton");
    ASSERT_FALSE(game.app.GetAudio().Plays().empty());
    // This test stores no "SoundsVolume", so the slider counts as 0.5, and the click is expected
    // at 0.5 * 0.2 = 0.1.
    EXPECT_FLOAT_EQ(game.app.GetAudio().Plays().back().volume, 0.5f * 0.2f);
}

TEST_F(CategoriesTest, TheClickVolumeFollowsTheSoundSlider) {
    // Stored before the screen opens, and the expected volume becomes 0.8 * 0.2 = 0.16. A slider
    // moved while the screen is open is not covered.
    game.app.GetPrefs().SetFloat("SoundsVolume", 0.8f);
    Open();
    Tap("WindButton");
    EXPECT_FLOAT_EQ(game.app.GetAudio().Plays().back().volume, 0.8f * 0.2f);
}

TEST_F(CategoriesTest, TheMainMenuButtonLogsItsEventBeforeTheClick) {
    Open();
    // The same clearing as in Tap, done by hand because this button is clicked directly, without
    // scrolling the topic list to it.
    events->Clear();
    events->playsBefore.clear();
    game.app.GetAudio().ClearPlays();
    player.Click("MainMenuButton");
    EXPECT_EQ(events->Events(), (std::vector<Event>{{"Categories Main Menu Button Click", "52"}}));
    EXPECT_EQ(events->playsBefore.front(), 0u);
    EXPECT_EQ(Clicks(), 1);
    player.UntilScene("MainMenu", 1);
}

TEST_F(CategoriesTest, EscapeGoesBackWithoutClickOrEvent) {
    Open();
    events->Clear();
    game.app.GetAudio().ClearPlays();
    player.Key(engine::Key::Escape);
    player.UntilScene("MainMenu", 1);
    // Checked after the menu has arrived, so an event or click during the change of scene would
    // count too. playsBefore was not cleared and must not be read here.
    EXPECT_TRUE(events->Events().empty());
    EXPECT_EQ(Clicks(), 0);
}

// The player taps a topic, then backs out while the quiz still loads: the later request wins.
TEST_F(CategoriesTest, EscapeWhileTheQuizLoadsLandsOnTheMenu) {
    Open();
    Tap("BiologyButton");
    player.Key(engine::Key::Escape);
    player.UntilScene("MainMenu", 1);
    // Extra frames after the menu has arrived: a quiz load that was still alive would get the
    // chance to take over the screen, and the next line would then fail.
    player.Frames(10);
    EXPECT_EQ(game.CurrentScene(), "MainMenu");
}

TEST_F(CategoriesTest, TheScreenWearsTheAccountManagersLook) {
    // The manager is found before this test loads any scene, and its look is changed before Open,
    // so the screen has the new values from its start.
    auto& look = *game.app.GetSceneManager().FindObjectOfType<FacebookAndPlayFabManager>();
    // Three separate sprites, and two different colours below, so a part that wears the wrong one
    // of them fails its check.
    look.genericTitleButtonImage = engine::Sprite::Create(std::make_shared<engine::Texture>(2, 2));
    look.genericButtonImage = engine::Sprite::Create(std::make_shared<engine::Texture>(2, 2));
    look.genericLoadingImage = engine::Sprite::Create(std::make_shared<engine::Texture>(2, 2));
    look.genericTitleButtonText->color = {0.1f, 0.2f, 0.3f, 1};
    look.genericButtonText->color = {0.4f, 0.5f, 0.6f, 1};
    Open();
    auto picture = [&](const char* name) {
        return player.Element(name).GetComponent<engine::Image>()->sprite;
    };
    EXPECT_EQ(picture("TitleButton"), look.genericTitleButtonImage);
    EXPECT_EQ(picture("MainMenuButton"), look.genericButtonImage);
    EXPECT_EQ(picture("LoadingButton"), look.genericLoadingImage);
    EXPECT_EQ(player.Tint("TitleButtonText"), look.genericTitleButtonText->color);
    EXPECT_EQ(player.Element("MainMenuButton").GetComponentInChildren<engine::Text>()->color,
              look.genericButtonText->color);
}

// 49 topics in a list as wide as the portrait layout; every one of them is reached by scrolling (above).
TEST_F(CategoriesTest, TheListFitsThePortraitLayoutInFiveGroups) {
    Open();
    const engine::Rect list =
        player.Element("CategoryList").GetComponent<engine::RectTransform>()->ReferenceRect();
    // The bounds are those of the 1080 by 1920 portrait layout: a list at x = 40 could be at most
    // 1040 wide.
    EXPECT_GE(list.x, 0);
    EXPECT_LE(list.x + list.width, 1080);
    EXPECT_GE(list.y, 0);
    EXPECT_LE(list.y + list.height, 1920);
    for (const char* header : {"GeologyHeaderText", "SciencesHeaderText", "CountriesHeaderText",
                               "HistoryAndReligionHeaderText", "OtherHeaderText"}) {
        EXPECT_FALSE(player.Text(header).empty()) << header;
    }
    EXPECT_TRUE(player.Shown("GeologyButton"));
    // Clicked without ScrollTo on purpose: the click works only if the button is already in view
    // when the screen opens.
    EXPECT_NO_THROW(player.Click("GeologyButton")) << "the list opens at its first row";
}

}  // namespace
}  // namespace tallyra
