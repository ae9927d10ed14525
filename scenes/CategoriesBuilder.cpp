/*
 * Builds the screen where the player picks a topic, and turns category keys into readable names.
 * Both jobs draw on the table in Groups(): MakeList makes headers, buttons and progress lines from
 * it, and TopicLabel searches it. BuildCategories puts CategoriesScript, CategoriesManager and
 * TopicProgressLines on the canvas and gives them pointers to the pictures, texts and panels they
 * work with. A press on a topic button calls the CategoriesScript member function that the table
 * names for it, while the progress lines are matched to topics by key.
 */
#include "scenes/CategoriesBuilder.h"

#include <vector>

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "menus/CategoriesManager.h"
#include "menus/CategoriesScript.h"
#include "menus/ScrollbarValueAdjusterScript.h"
#include "menus/TopicProgressLines.h"
#include "menus/imageRotator.h"
#include "scenes/Assets.h"
#include "scenes/ScreenParts.h"
#include "scenes/Theme.h"
#include "scenes/UiBuilder.h"

namespace tallyra {

namespace {

using engine::TextAnchor;
using ui::Place;

using Handler = void (CategoriesScript::*)();

// One topic button: its object name, what it shows, the handler it is bound to and the category key that
// handler stores.
struct Topic {
    // Also the stem of the progress line's object name: WindButton gets a line called
    // WindButtonProgress.
    const char* button;
    const char* label;
    // A pointer to a member function, so the table can be built without a CategoriesScript;
    // MakeList supplies the instance when it binds the button.
    Handler handler;
    // Has to match the key the handler stores character for character, because TopicLabel compares
    // exactly and the progress line is filed under it. Spellings such as Geeology are therefore
    // part of the key and must not be tidied here alone; the label can be reworded freely.
    const char* key;
};

// The header is an object name and the stem for the names of its text and rows, such as
// SciencesHeaderText and SciencesHeaderRow0; the title is what the player reads.
struct Group {
    const char* header;
    const char* title;
    std::vector<Topic> topics;
};

// The topics as a player looks for them: geology with its sub-topics, the sciences, countries, history and
// religion, and the rest.
std::vector<Group> Groups() {
    using S = CategoriesScript;
    // The order here is the order on screen: topics fill their group's rows from left to right, so
    // an entry added in the middle shifts the later ones of that group. The table holds pointers
    // to string literals, which stay valid after the returned vector is gone.
    return {
        {"GeologyHeader",
         "Geology",
         {{"GeologyButton", "Geology (all topics)", &S::GeologyClicked, "Geeology"},
          {"CrustMantleAndCoreButton", "Crust, Mantle and Core", &S::CrustMantleAndCore,
           "Crust,Mantle and Core"},
          {"GeologicalAtmosphereButton", "Geological Atmosphere", &S::GeologicalAtmosphere,
           "Geological Atmosphere"},
          {"WindButton", "Wind", &S::Wind, "Wind"},
          {"RocksBasicTermsButton", "Rocks: Basic Terms", &S::RocksBasicTerms, "Rocks Basic Terms"},
          {"FoldsPartsAndClassificationsButton", "Folds: Parts and Classifications",
           &S::FoldsPartsAndClassifications, "Folds parts and Classifications"},
          {"ClassificationOfFoldsAndMiscellaneousTypesButton", "Classification of Folds and Other Types",
           &S::ClassificationOfFoldsAndMiscellaneousTypes, "Classification of Folds and Miscellaneous Types"},
          {"FaultTerminologyButton", "Fault Terminology", &S::FaultTerminology, "Fault Terminology"},
          {"EffectsAndRecognitionOfFaultingButton", "Effects and Recognition of Faulting",
           &S::EffectsAndRecognitionOfFaulting, "Effects and Recognition of Faulting"},
          {"GeologicalJointsClassificationAndTerminologyButton", "Geological Joints",
           &S::GeologicalJointsClassificationAndTerminology,
           "Geological Joints Classification and Terminology"},
          {"PhysicalPropertiesButton", "Physical Properties", &S::PhysicalProperties, "Physical Properties"},
          {"FormationAndDescriptiveStudyOfMineralsButton", "Minerals: Formation and Study",
           &S::FormationAndDescriptiveStudyOfMinerals, "Formation and Descriptive Study of Minerals"},
          {"IgneousRocksButton", "Igneous Rocks", &S::IgneousRocks, "Igneous Rocks"},
          {"SedimentaryRocksAndRocksFormationsButton", "Sedimentary Rocks and Formations",
           &S::SedimentaryRocksAndRocksFormations, "Sedimentary Rocks and Rocks Formations"},
          {"MetamorphismAndMetamorphicRocksButton", "Metamorphism and Metamorphic Rocks",
           &S::MetamorphismAndMetamorphicRocks, "Metamorphism and Metamorphic Rocks"},
          {"OreDepositsAndGroundWaterButton", "Ore Deposits and Ground Water", &S::OreDepositsAndGroundWater,
           "Ore Deposits and Ground Water"},
          {"RockAquifersAndEarthquakesButton", "Rock Aquifers and Earthquakes",
           &S::RockAquifersAndEarthquakes, "Rock Aquifers and Earthquakes"},
          {"MassMovementsDamsAndGeologicalCharacteristicsButton", "Mass Movements and Dams",
           &S::MassMovementsDamsAndGeologicalCharacteristics,
           "Mass Movements, Dams and Geological Characteristics"},
          {"GeologicalSiltingAndTunnelsButton", "Silting and Tunnels", &S::GeologicalSiltingAndTunnels,
           "Geological, Silting and Tunnels"},
          {"MountainsValleysAndLakesButton", "Mountains, Valleys and Lakes", &S::MountainsValleysAndLakes,
           "Mountains, Valleys and Lakes"},
          {"WorksOfStreamsRiversAndSeaButton", "Streams, Rivers and Sea", &S::WorksOfStreamsRiversAndSea,
           "Works of Streams, Rivers and Sea"}}},
        {"SciencesHeader",
         "Sciences",
         {{"BiologyButton", "Biology", &S::BiologyClicked, "Biology"},
          {"BiotechnologyButton", "Biotechnology", &S::BiotechnologyClicked, "Biotechnology"},
          {"BotanyButton", "Botany", &S::BotanyClicked, "Botany"},
          {"ChemistryButton", "Chemistry", &S::ChemistryClicked, "Chemistry"},
          {"ComputerScienceButton", "Computer Science", &S::ComputerScienceClicked, "ComputerScience"},
          {"GeneralScienceButton", "General Science", &S::GeneralScienceClicked, "GeneralScience"},
          {"MathematicsButton", "Mathematics", &S::MathematicsClicked, "Mathematics"},
          {"PhysicsButton", "Physics", &S::PhysicsClicked, "Physics"},
          {"SpaceAndUniverseButton", "Space and Universe", &S::SpaceAndUniverseClicked, "SpaceAndUniverse"},
          {"ZoologyButton", "Zoology", &S::ZoologyClicked, "Zoology"}}},
        {"CountriesHeader",
         "Countries",
         {{"AustraliaButton", "Australia", &S::AustraliaClicked, "Australia"},
          {"ChinaButton", "China", &S::ChinaClicked, "China"},
          {"EnglandButton", "England", &S::EnglandClicked, "England"},
          {"GermanyButton", "Germany", &S::GermanyClicked, "Germany"},
          {"GreeceButton", "Greece", &S::GreeceClicked, "Greece"},
          {"IndiaButton", "India", &S::IndiaClicked, "India"},
          {"JapaneseButton", "Japan", &S::JapaneseClicked, "Japanese"},
          {"SpainButton", "Spain", &S::SpainClicked, "Spain"},
          {"UnitedStatesButton", "United States", &S::UnitedStatesClicked, "UnitedStates"}}},
        {"HistoryAndReligionHeader",
         "History and Religion",
         {{"WorldWar1Button", "World War 1", &S::WorldWar1Clicked, "WorldWar1"},
          {"WorldWar2Button", "World War 2", &S::WorldWar2Clicked, "WorldWar2"},
          {"IslamicHistoryButton", "Islamic History", &S::IslamicHistory, "IslamicHistory"},
          {"IslamicKnowledgeButton", "Islamic Knowledge", &S::IslamicKnowledge, "IslamicKnowledge"}}},
        {"OtherHeader",
         "Everything Else",
         {{"CombinedTopicsButton", "Combined Topics", &S::CombinedTopics, "QuickStart"},
          {"VelorianButton", "Velorian", &S::VelorianClicked, "Velorian"},
          {"GeneralKnowledgeButton", "General Knowledge", &S::GeneralKnowledgeClicked, "GeneralKnowledge"},
          {"LogicAndIQButton", "Logic and IQ", &S::LogicAndIQClicked, "LogicAndIQ"},
          {"HalloweenButton", "Halloween", &S::HalloweenClicked, "Halloween"}}},
    };
}

// The list: two buttons a row under each group's header.
constexpr float kListTop = 230;
// The list starts at x 40 and so ends at 1000; the scrollbar follows after a gap of 14, from 1014
// to 1036, inside the panel's width of 1080.
constexpr float kListWidth = 960;
// The height of the visible window, not of its content: with its top at 230 the list ends at 1870
// on the canvas.
constexpr float kListHeight = 1640;
constexpr float kColumnGap = 20;
// (960 - 20) / 2 = 470, so the second column starts at 490 and ends exactly at the list's right
// edge.
constexpr float kButtonWidth = (kListWidth - kColumnGap) / 2;
// Holds the topic's name and its progress line: the line starts at 150 - 58 = 92 and is 44 high,
// so it ends at 136, 14 units above the button's lower edge.
constexpr float kButtonHeight = 150;
constexpr float kHeaderHeight = 90;

// The layout group stacks the rows and gives them the list's width.
engine::Object& MakeRow(engine::Object& content, const std::string& name, float height) {
    return ui::MakePanel(content, name, Place::TopLeft(0, 0, kListWidth, height));
}

// Fills the panel with the list and its scrollbar, and appends one entry per topic to progress.
// The button handlers keep a reference to script, so it must live as long as they do;
// BuildCategories sees to that by putting it on the canvas that holds the panel.
void MakeList(engine::Object& panel, CategoriesScript& script, TopicProgressLines& progress) {
    engine::App& app = panel.GetScene().GetApp();
    const auto picture = LoadSprite(app, "images/button.png");

    engine::Object& list =
        ui::MakePanel(panel, "CategoryList", Place::TopLeft(40, 0, kListWidth, kListHeight));
    list.AddComponent<engine::RectMask>();
    auto& scroll = list.AddComponent<engine::ScrollRect>();
    scroll.scrollSensitivity = 90;

    // The child that scrolls, while the mask and the scroll rect stay on the list of fixed size.
    // Its height starts at 0 because it depends on the rows added below.
    engine::Object& content = ui::MakePanel(list, "Content", Place::TopLeft(0, 0, kListWidth, 0));
    auto& layout = content.AddComponent<engine::VerticalLayoutGroup>();
    layout.spacing = 18;
    // Free space under the last row, so that it can be scrolled clear of the list's lower edge.
    layout.paddingBottom = 40;
    scroll.content = content.GetComponent<engine::RectTransform>();

    for (const Group& group : Groups()) {
        engine::Object& header = MakeRow(content, group.header, kHeaderHeight);
        ui::MakeText(header, std::string(group.header) + "Text", Place::Fill(), group.title, 56,
                     theme::kLightText, TextAnchor::LowerLeft);
        // Takes the topics in pairs, so i / 2 numbers the rows within the group: topics 0 and 1 go
        // into Row0, 2 and 3 into Row1.
        for (size_t i = 0; i < group.topics.size(); i += 2) {
            engine::Object& row =
                MakeRow(content, std::string(group.header) + "Row" + std::to_string(i / 2), kButtonHeight);
            // The second condition handles a group with an odd number of topics, whose last row
            // gets a single button. Countries has 9: at i = 8 column 0 passes, but 8 + 1 is not
            // below 9, so the right half stays empty.
            for (size_t column = 0; column < 2 && i + column < group.topics.size(); ++column) {
                const Topic& topic = group.topics[i + column];
                engine::Button& button =
                    ui::MakeButton(row, topic.button,
                                   Place::TopLeft(static_cast<float>(column) * (kButtonWidth + kColumnGap), 0,
                                                  kButtonWidth, kButtonHeight),
                                   topic.label, picture, 40, theme::kButtonText);
                // The handler is copied into the lambda because topic belongs to the temporary
                // table, which is gone by the time the button is pressed.
                button.onClick = [&script, handler = topic.handler] { (script.*handler)(); };
                // The player's progress in the topic, once played: a small line under its name.
                engine::Text& line =
                    ui::MakeText(button.GetObject(), std::string(topic.button) + "Progress",
                                 Place::TopLeft(24, kButtonHeight - 58, kButtonWidth - 48, 44), "", 30,
                                 theme::kLightText, TextAnchor::MiddleCenter);
                // Starts inactive as well as empty, so a topic without progress shows its name
                // alone.
                line.GetObject().SetActive(false);
                // The entry points to the line and to the rectangle of the button's label, both of
                // which belong to the button, so it is good only as long as that button exists.
                progress.Topics.push_back(
                    {topic.key, &line, button.Label()->GetObject().GetComponent<engine::RectTransform>()});
            }
        }
    }
    // Comes after the loop because the layout has to take in the complete set of rows; a header or
    // row added later would need another call.
    layout.Arrange();

    // A child of the panel rather than of the list: it lies beyond the list's width, where the
    // list's mask would cut it off.
    engine::Object& bar =
        ui::MakePanel(panel, "CategoryScrollbar", Place::TopLeft(40 + kListWidth + 14, 0, 22, kListHeight),
                      {1, 1, 1, 0.15f});
    auto& scrollbar = bar.AddComponent<engine::Scrollbar>();
    engine::Object& handle = ui::MakePanel(bar, "Handle", Place::Fill(), {1, 1, 1, 0.6f});
    scrollbar.handleRect = handle.GetComponent<engine::RectTransform>();
    scroll.verticalScrollbar = &scrollbar;
    bar.AddComponent<ScrollbarValueAdjusterScript>().sbar = &scrollbar;
}

}  // namespace

// Gives the name a player sees for a category key: "QuickStart" becomes "Combined Topics" and
// "Japanese" becomes "Japan". Case, spaces and commas count in the comparison, and the first match
// wins.
std::string TopicLabel(std::string_view key) {
    for (const Group& group : Groups()) {
        for (const Topic& topic : group.topics) {
            if (key == topic.key) {
                return topic.label;
            }
        }
    }
    // A key that is not in the table comes back as it is, so the caller gets a text to show even
    // for a category without a button.
    return std::string(key);
}

// The script, look and progress components sit on the canvas itself, not on the list panel or the
// loading panel, so switching either panel off leaves them running. Their fields are set as the
// objects they point to are made.
void BuildCategories(engine::Scene& scene) {
    engine::App& app = scene.GetApp();
    MakeMenuCamera(scene);
    MakeBackgroundMusic(scene);

    engine::Object& canvas = ui::MakeCanvas(scene, "CategoriesCanvas");
    // The background gives up its proportions to cover the whole canvas, so that no bare strips
    // remain when the canvas has another shape than the picture.
    ui::MakeImage(canvas, "Background", Place::Fill(), LoadSprite(app, "images/background.png"))
        .preserveAspect = false;
    auto& audio = canvas.AddComponent<engine::AudioSource>();
    auto& script = canvas.AddComponent<CategoriesScript>();
    auto& look = canvas.AddComponent<CategoriesManager>();
    script.audio = &audio;
    script.BriefCaseSound = LoadClip(app, "sounds/click.wav");

    // Spans 210 to 970 across and 30 to 180 down, which leaves 50 units before the list begins at
    // 230.
    engine::Image& title = ui::MakeImage(canvas, "TitleButton", Place::Centred(590, 105, 760, 150),
                                         LoadSprite(app, "images/title_button.png"));
    title.preserveAspect = false;
    look.titleButton = &title;
    // A child of the title picture, so the inset of 20 is measured from the picture's edges and
    // the text moves along with it.
    look.titleButtonText = &ui::MakeText(title.GetObject(), "TitleButtonText", Place::Fill(20),
                                         "Choose a Topic", 64, theme::kButtonText, TextAnchor::MiddleCenter);

    engine::Button& back = MakeCornerMenuButton(canvas, "MainMenuButton");
    back.onClick = [&script] { script.MainMenuButtonClicked(); };
    look.BackToMainMenuButton = back.Picture();
    look.BackToMainMenuButtonText = back.Label();

    // Carries the vertical offset for the list and its scrollbar, which is why MakeList places
    // both at y 0. Hiding this one panel hides them together.
    engine::Object& panel =
        ui::MakePanel(canvas, "CategoriesPanel", Place::TopLeft(0, kListTop, 1080, kListHeight));
    MakeList(panel, script, canvas.AddComponent<TopicProgressLines>());
    script.categoriesPanel = &panel;

    // A sibling of the list panel, not a child, so that it can be shown while the list is hidden.
    engine::Object& loading = ui::MakePanel(canvas, "LoadingPanel", Place::Fill(), theme::kBackdrop);
    engine::Image& spinner = ui::MakeImage(loading, "LoadingButton", Place::Centred(540, 860, 260, 260),
                                           LoadSprite(app, "images/loading.png"));
    spinner.GetObject().AddComponent<imageRotator>();
    look.loadingButton = &spinner;
    ui::MakeText(loading, "LoadingText", Place::Centred(540, 1100, 900, 100), "Loading your quiz...", 56,
                 theme::kLightText, TextAnchor::MiddleCenter);
    // Switched off once its children are in place. CategoriesManager keeps its pointer to the
    // spinner inside, which remains valid because the panel is inactive, not destroyed.
    loading.SetActive(false);
    script.loadingPanel = &loading;
}

}  // namespace tallyra
