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

// One topic button: its object name, what it shows and the handler it is bound to.
struct Topic {
    const char* button;
    const char* label;
    Handler handler;
};

struct Group {
    const char* header;
    const char* title;
    std::vector<Topic> topics;
};

// The topics as a player looks for them: geology with its sub-topics, the sciences, countries, history and
// religion, and the rest.
std::vector<Group> Groups() {
    using S = CategoriesScript;
    return {
        {"GeologyHeader",
         "Geology",
         {{"GeologyButton", "Geology (all topics)", &S::GeologyClicked},
          {"CrustMantleAndCoreButton", "Crust, Mantle and Core", &S::CrustMantleAndCore},
          {"GeologicalAtmosphereButton", "Geological Atmosphere", &S::GeologicalAtmosphere},
          {"WindButton", "Wind", &S::Wind},
          {"RocksBasicTermsButton", "Rocks: Basic Terms", &S::RocksBasicTerms},
          {"FoldsPartsAndClassificationsButton", "Folds: Parts and Classifications",
           &S::FoldsPartsAndClassifications},
          {"ClassificationOfFoldsAndMiscellaneousTypesButton", "Classification of Folds and Other Types",
           &S::ClassificationOfFoldsAndMiscellaneousTypes},
          {"FaultTerminologyButton", "Fault Terminology", &S::FaultTerminology},
          {"EffectsAndRecognitionOfFaultingButton", "Effects and Recognition of Faulting",
           &S::EffectsAndRecognitionOfFaulting},
          {"GeologicalJointsClassificationAndTerminologyButton", "Geological Joints",
           &S::GeologicalJointsClassificationAndTerminology},
          {"PhysicalPropertiesButton", "Physical Properties", &S::PhysicalProperties},
          {"FormationAndDescriptiveStudyOfMineralsButton", "Minerals: Formation and Study",
           &S::FormationAndDescriptiveStudyOfMinerals},
          {"IgneousRocksButton", "Igneous Rocks", &S::IgneousRocks},
          {"SedimentaryRocksAndRocksFormationsButton", "Sedimentary Rocks and Formations",
           &S::SedimentaryRocksAndRocksFormations},
          {"MetamorphismAndMetamorphicRocksButton", "Metamorphism and Metamorphic Rocks",
           &S::MetamorphismAndMetamorphicRocks},
          {"OreDepositsAndGroundWaterButton", "Ore Deposits and Ground Water", &S::OreDepositsAndGroundWater},
          {"RockAquifersAndEarthquakesButton", "Rock Aquifers and Earthquakes",
           &S::RockAquifersAndEarthquakes},
          {"MassMovementsDamsAndGeologicalCharacteristicsButton", "Mass Movements and Dams",
           &S::MassMovementsDamsAndGeologicalCharacteristics},
          {"GeologicalSiltingAndTunnelsButton", "Silting and Tunnels", &S::GeologicalSiltingAndTunnels},
          {"MountainsValleysAndLakesButton", "Mountains, Valleys and Lakes", &S::MountainsValleysAndLakes},
          {"WorksOfStreamsRiversAndSeaButton", "Streams, Rivers and Sea", &S::WorksOfStreamsRiversAndSea}}},
        {"SciencesHeader",
         "Sciences",
         {{"BiologyButton", "Biology", &S::BiologyClicked},
          {"BiotechnologyButton", "Biotechnology", &S::BiotechnologyClicked},
          {"BotanyButton", "Botany", &S::BotanyClicked},
          {"ChemistryButton", "Chemistry", &S::ChemistryClicked},
          {"ComputerScienceButton", "Computer Science", &S::ComputerScienceClicked},
          {"GeneralScienceButton", "General Science", &S::GeneralScienceClicked},
          {"MathematicsButton", "Mathematics", &S::MathematicsClicked},
          {"PhysicsButton", "Physics", &S::PhysicsClicked},
          {"SpaceAndUniverseButton", "Space and Universe", &S::SpaceAndUniverseClicked},
          {"ZoologyButton", "Zoology", &S::ZoologyClicked}}},
        {"CountriesHeader",
         "Countries",
         {{"AustraliaButton", "Australia", &S::AustraliaClicked},
          {"ChinaButton", "China", &S::ChinaClicked},
          {"EnglandButton", "England", &S::EnglandClicked},
          {"GermanyButton", "Germany", &S::GermanyClicked},
          {"GreeceButton", "Greece", &S::GreeceClicked},
          {"IndiaButton", "India", &S::IndiaClicked},
          {"JapaneseButton", "Japan", &S::JapaneseClicked},
          {"SpainButton", "Spain", &S::SpainClicked},
          {"UnitedStatesButton", "United States", &S::UnitedStatesClicked}}},
        {"HistoryAndReligionHeader",
         "History and Religion",
         {{"WorldWar1Button", "World War 1", &S::WorldWar1Clicked},
          {"WorldWar2Button", "World War 2", &S::WorldWar2Clicked},
          {"IslamicHistoryButton", "Islamic History", &S::IslamicHistory},
          {"IslamicKnowledgeButton", "Islamic Knowledge", &S::IslamicKnowledge}}},
        {"OtherHeader",
         "Everything Else",
         {{"CombinedTopicsButton", "Combined Topics", &S::CombinedTopics},
          {"VelorianButton", "Velorian", &S::VelorianClicked},
          {"GeneralKnowledgeButton", "General Knowledge", &S::GeneralKnowledgeClicked},
          {"LogicAndIQButton", "Logic and IQ", &S::LogicAndIQClicked},
          {"HalloweenButton", "Halloween", &S::HalloweenClicked}}},
    };
}

// The list: two buttons a row under each group's header.
constexpr float kListTop = 230;
constexpr float kListWidth = 960;
constexpr float kListHeight = 1640;
constexpr float kColumnGap = 20;
constexpr float kButtonWidth = (kListWidth - kColumnGap) / 2;
constexpr float kButtonHeight = 150;
constexpr float kHeaderHeight = 90;

// The layout group stacks the rows and gives them the list's width.
engine::Object& MakeRow(engine::Object& content, const std::string& name, float height) {
    return ui::MakePanel(content, name, Place::TopLeft(0, 0, kListWidth, height));
}

void MakeList(engine::Object& panel, CategoriesScript& script) {
    engine::App& app = panel.GetScene().GetApp();
    const auto picture = LoadSprite(app, "images/button.png");

    engine::Object& list =
        ui::MakePanel(panel, "CategoryList", Place::TopLeft(40, 0, kListWidth, kListHeight));
    list.AddComponent<engine::RectMask>();
    auto& scroll = list.AddComponent<engine::ScrollRect>();
    scroll.scrollSensitivity = 90;

    engine::Object& content = ui::MakePanel(list, "Content", Place::TopLeft(0, 0, kListWidth, 0));
    auto& layout = content.AddComponent<engine::VerticalLayoutGroup>();
    layout.spacing = 18;
    layout.paddingBottom = 40;
    scroll.content = content.GetComponent<engine::RectTransform>();

    for (const Group& group : Groups()) {
        engine::Object& header = MakeRow(content, group.header, kHeaderHeight);
        ui::MakeText(header, std::string(group.header) + "Text", Place::Fill(), group.title, 56,
                     theme::kLightText, TextAnchor::LowerLeft);
        for (size_t i = 0; i < group.topics.size(); i += 2) {
            engine::Object& row =
                MakeRow(content, std::string(group.header) + "Row" + std::to_string(i / 2), kButtonHeight);
            for (size_t column = 0; column < 2 && i + column < group.topics.size(); ++column) {
                const Topic& topic = group.topics[i + column];
                engine::Button& button =
                    ui::MakeButton(row, topic.button,
                                   Place::TopLeft(static_cast<float>(column) * (kButtonWidth + kColumnGap), 0,
                                                  kButtonWidth, kButtonHeight),
                                   topic.label, picture, 40, theme::kButtonText);
                button.onClick = [&script, handler = topic.handler] { (script.*handler)(); };
            }
        }
    }
    layout.Arrange();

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

void BuildCategories(engine::Scene& scene) {
    engine::App& app = scene.GetApp();
    MakeMenuCamera(scene);
    MakeBackgroundMusic(scene);

    engine::Object& canvas = ui::MakeCanvas(scene, "CategoriesCanvas");
    ui::MakeImage(canvas, "Background", Place::Fill(), LoadSprite(app, "images/background.png"))
        .preserveAspect = false;
    auto& audio = canvas.AddComponent<engine::AudioSource>();
    auto& script = canvas.AddComponent<CategoriesScript>();
    auto& look = canvas.AddComponent<CategoriesManager>();
    script.audio = &audio;
    script.BriefCaseSound = LoadClip(app, "sounds/click.wav");

    engine::Image& title = ui::MakeImage(canvas, "TitleButton", Place::Centred(590, 105, 760, 150),
                                         LoadSprite(app, "images/title_button.png"));
    title.preserveAspect = false;
    look.titleButton = &title;
    look.titleButtonText = &ui::MakeText(title.GetObject(), "TitleButtonText", Place::Fill(20),
                                         "Choose a Topic", 64, theme::kButtonText, TextAnchor::MiddleCenter);

    engine::Button& back = MakeCornerMenuButton(canvas, "MainMenuButton");
    back.onClick = [&script] { script.MainMenuButtonClicked(); };
    look.BackToMainMenuButton = back.Picture();
    look.BackToMainMenuButtonText = back.Label();

    engine::Object& panel =
        ui::MakePanel(canvas, "CategoriesPanel", Place::TopLeft(0, kListTop, 1080, kListHeight));
    MakeList(panel, script);
    script.categoriesPanel = &panel;

    engine::Object& loading = ui::MakePanel(canvas, "LoadingPanel", Place::Fill(), theme::kBackdrop);
    engine::Image& spinner = ui::MakeImage(loading, "LoadingButton", Place::Centred(540, 860, 260, 260),
                                           LoadSprite(app, "images/loading.png"));
    spinner.GetObject().AddComponent<imageRotator>();
    look.loadingButton = &spinner;
    ui::MakeText(loading, "LoadingText", Place::Centred(540, 1100, 900, 100), "Loading your quiz...", 56,
                 theme::kLightText, TextAnchor::MiddleCenter);
    loading.SetActive(false);
    script.loadingPanel = &loading;
}

}  // namespace tallyra
