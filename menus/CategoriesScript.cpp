/*
 * Turns each topic button into a stored category key and a background load of the quiz scene. The
 * button handlers differ only in their strings and pass them to one of two Choose overloads: the
 * short one clicks and loads, the long one logs an analytics event first. Both end in
 * StoreAndLoad, which writes the preference, requests the scene and swaps the panels. Leaving for
 * the main menu, by key or by button, loads that scene directly and leaves the stored category as
 * it was.
 */
#include "menus/CategoriesScript.h"

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Check.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/SceneManager.h"
#include "menus/BackKey.h"
#include "services/FacebookAndPlayFabManager.h"

namespace tallyra {

void CategoriesScript::Start() {
    engine::CheckWired(
        GetObject(), "CategoriesScript",
        {{"audio", audio}, {"loadingPanel", loadingPanel}, {"categoriesPanel", categoriesPanel}});
    if (audio != nullptr) {
        // The saved volume is scaled to a fifth: the default 0.5 plays at 0.1 and a full 1.0 at
        // 0.2. It is read only here, so a change made later counts from the next start of the
        // screen.
        audio->volume = GetApp().GetPrefs().GetFloat("SoundsVolume", 0.5f) * 0.2f;
    }
    // The screen's own event has id 26; the topic buttons go on from 27 and the main-menu button
    // has 52.
    Manager().FirebaseSelectEvent("Categories Menu", "26");
}

// Escape goes back even while the quiz loads behind the loading panel: the later load wins, so the player
// lands on the menu.
void CategoriesScript::Update() {
    if (BackKeyPressed(GetApp())) {
        GetApp().GetSceneManager().LoadScene("MainMenu");
    }
}

// The key has no space after its comma, unlike the other keys with commas. It is data to be
// matched, not text for display, so tidying it would break the match.
void CategoriesScript::CrustMantleAndCore() {
    Choose("Crust,Mantle and Core");
}
void CategoriesScript::GeologicalAtmosphere() {
    Choose("Geological Atmosphere");
}
void CategoriesScript::Wind() {
    Choose("Wind");
}
void CategoriesScript::RocksBasicTerms() {
    Choose("Rocks Basic Terms");
}
// Here too the spelling counts: "parts" is in lower case while the words around it are
// capitalised.
void CategoriesScript::FoldsPartsAndClassifications() {
    Choose("Folds parts and Classifications");
}
void CategoriesScript::ClassificationOfFoldsAndMiscellaneousTypes() {
    Choose("Classification of Folds and Miscellaneous Types");
}
void CategoriesScript::FaultTerminology() {
    Choose("Fault Terminology");
}
void CategoriesScript::EffectsAndRecognitionOfFaulting() {
    Choose("Effects and Recognition of Faulting");
}
void CategoriesScript::GeologicalJointsClassificationAndTerminology() {
    Choose("Geological Joints Classification and Terminology");
}
void CategoriesScript::PhysicalProperties() {
    Choose("Physical Properties");
}
void CategoriesScript::FormationAndDescriptiveStudyOfMinerals() {
    Choose("Formation and Descriptive Study of Minerals");
}
void CategoriesScript::IgneousRocks() {
    Choose("Igneous Rocks");
}
void CategoriesScript::SedimentaryRocksAndRocksFormations() {
    Choose("Sedimentary Rocks and Rocks Formations");
}
void CategoriesScript::MetamorphismAndMetamorphicRocks() {
    Choose("Metamorphism and Metamorphic Rocks");
}
void CategoriesScript::OreDepositsAndGroundWater() {
    Choose("Ore Deposits and Ground Water");
}
void CategoriesScript::RockAquifersAndEarthquakes() {
    Choose("Rock Aquifers and Earthquakes");
}
void CategoriesScript::MassMovementsDamsAndGeologicalCharacteristics() {
    Choose("Mass Movements, Dams and Geological Characteristics");
}
// The comma after "Geological" belongs to the key, although the method's name gives no hint of it.
void CategoriesScript::GeologicalSiltingAndTunnels() {
    Choose("Geological, Silting and Tunnels");
}
void CategoriesScript::MountainsValleysAndLakes() {
    Choose("Mountains, Valleys and Lakes");
}
void CategoriesScript::WorksOfStreamsRiversAndSea() {
    Choose("Works of Streams, Rivers and Sea");
}

// The stored key differs from the method's name: combined topics are kept as "QuickStart", so a
// search for one won't find the other.
void CategoriesScript::CombinedTopics() {
    Choose("QuickStart");
}
void CategoriesScript::IslamicHistory() {
    Choose("IslamicHistory");
}
void CategoriesScript::IslamicKnowledge() {
    Choose("IslamicKnowledge");
}

// From here on each handler passes three strings: the key for the quiz, then the label and id for
// analytics. Only the first affects which questions are played, so a label can be reworded without
// touching the bank.
void CategoriesScript::BiologyClicked() {
    Choose("Biology", "Biology Category Button Click", "27");
}
void CategoriesScript::BiotechnologyClicked() {
    Choose("Biotechnology", "Biotechnology Category Button Click", "28");
}
void CategoriesScript::BotanyClicked() {
    Choose("Botany", "Botany Category Button Click", "29");
}
void CategoriesScript::ChemistryClicked() {
    Choose("Chemistry", "Chemistry Category Button Click", "30");
}
void CategoriesScript::ComputerScienceClicked() {
    Choose("ComputerScience", "Computer Science Category Button Click", "31");
}
// Key and label are spelled apart: the key is one word without spaces, the label is written as
// plain text.
void CategoriesScript::SpaceAndUniverseClicked() {
    Choose("SpaceAndUniverse", "Space and Universe Category Button Click", "32");
}
void CategoriesScript::GeneralKnowledgeClicked() {
    Choose("GeneralKnowledge", "General Knowledge Category Button Click", "33");
}
void CategoriesScript::GeneralScienceClicked() {
    Choose("GeneralScience", "General Science Category Button Click", "34");
}
// The key has a double e, as the question bank matches it; the event says "Geology".
void CategoriesScript::GeologyClicked() {
    Choose("Geeology", "Geology Category Button Click", "35");
}
void CategoriesScript::LogicAndIQClicked() {
    Choose("LogicAndIQ", "Logic and IQ Category Button Click", "36");
}
void CategoriesScript::MathematicsClicked() {
    Choose("Mathematics", "Mathematics Category Button Click", "37");
}
void CategoriesScript::PhysicsClicked() {
    Choose("Physics", "Physics Category Button Click", "38");
}
void CategoriesScript::ZoologyClicked() {
    Choose("Zoology", "Zoology Category Button Click", "39");
}
void CategoriesScript::UnitedStatesClicked() {
    Choose("UnitedStates", "United States Category Button Click", "40");
}
void CategoriesScript::AustraliaClicked() {
    Choose("Australia", "Australia Category Button Click", "41");
}
void CategoriesScript::ChinaClicked() {
    Choose("China", "China Category Button Click", "42");
}
void CategoriesScript::EnglandClicked() {
    Choose("England", "England Category Button Click", "43");
}
void CategoriesScript::GermanyClicked() {
    Choose("Germany", "Germany Category Button Click", "44");
}
void CategoriesScript::GreeceClicked() {
    Choose("Greece", "Greece Category Button Click", "45");
}
// Added after the others: its number is 450, not the 46 of Halloween.
void CategoriesScript::VelorianClicked() {
    Choose("Velorian", "Velorian Category Button Click", "450");
}
void CategoriesScript::HalloweenClicked() {
    Choose("Halloween", "Halloween Category Button Click", "46");
}
void CategoriesScript::IndiaClicked() {
    Choose("India", "India Category Button Click", "47");
}
// Both key and label say "Japanese", where the neighbouring handlers use the name of the country.
void CategoriesScript::JapaneseClicked() {
    Choose("Japanese", "Japanese Category Button Click", "48");
}
void CategoriesScript::SpainClicked() {
    Choose("Spain", "Spain Category Button Click", "49");
}
// The digit is part of the key, and this one and "WorldWar2" differ in nothing else.
void CategoriesScript::WorldWar1Clicked() {
    Choose("WorldWar1", "World War 1 Category Button Click", "50");
}
void CategoriesScript::WorldWar2Clicked() {
    Choose("WorldWar2", "World War 2 Category Button Click", "51");
}

// Loads the menu at once rather than in the background, so no loading panel is shown. The event is
// logged before the scene change is requested.
void CategoriesScript::MainMenuButtonClicked() {
    Manager().FirebaseSelectEvent("Categories Main Menu Button Click", "52");
    Click();
    GetApp().GetSceneManager().LoadScene("MainMenu");
}

// Picked by the number of arguments: a handler that passes only a key compiles and plays normally
// but logs nothing.
void CategoriesScript::Choose(const char* key) {
    Click();
    StoreAndLoad(key);
}

// Label and id are both text, so swapping them would still compile and would log the event under
// the wrong name.
void CategoriesScript::Choose(const char* key, const char* label, const char* id) {
    Manager().FirebaseSelectEvent(label, id);
    Click();
    StoreAndLoad(key);
}

// The mode is whatever the screen before stored; the quiz reads both when it starts.
void CategoriesScript::StoreAndLoad(const char* key) {
    // The key is stored before the load is requested, so the quiz can't start with the category of
    // an earlier choice.
    GetApp().GetPrefs().SetString("SelectedCategory", key);
    GetApp().GetSceneManager().LoadSceneAsync("Level1");
    // The load runs in the background and this scene goes on drawing, so the swapped panels are
    // what the player sees meanwhile. Each panel is checked on its own; a missing one costs the
    // visual change but not the quiz.
    if (loadingPanel != nullptr) {
        loadingPanel->SetActive(true);
    }
    if (categoriesPanel != nullptr) {
        categoriesPanel->SetActive(false);
    }
}

// Silent when either the source or the clip is absent, so callers needn't check before they click.
void CategoriesScript::Click() {
    if (audio != nullptr && BriefCaseSound) {
        audio->PlayOneShot(BriefCaseSound);
    }
}

// Looked up on each call instead of being kept in a field, so the handlers don't depend on Start
// having run.
FacebookAndPlayFabManager& CategoriesScript::Manager() {
    return FacebookAndPlayFabManager::Instance(GetApp());
}

}  // namespace tallyra
