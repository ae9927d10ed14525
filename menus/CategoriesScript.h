#pragma once

#include <memory>

#include "engine/Component.h"

namespace engine {
class AudioClip;
class AudioSource;
class Object;
}  // namespace engine

namespace tallyra {

class FacebookAndPlayFabManager;

// The category screen: one button per topic. A tap stores the topic's key as "SelectedCategory" (the mode
// was stored by the screen before) and loads the quiz in the background behind the loading panel. Keys are
// stored exactly as the question bank matches them, "Geeology" included.
class CategoriesScript : public engine::Component {
public:
    void Start() override;
    void Update() override;

    // Geology sub-topics: no analytics event.
    void CrustMantleAndCore();
    void GeologicalAtmosphere();
    void Wind();
    void RocksBasicTerms();
    void FoldsPartsAndClassifications();
    void ClassificationOfFoldsAndMiscellaneousTypes();
    void FaultTerminology();
    void EffectsAndRecognitionOfFaulting();
    void GeologicalJointsClassificationAndTerminology();
    void PhysicalProperties();
    void FormationAndDescriptiveStudyOfMinerals();
    void IgneousRocks();
    void SedimentaryRocksAndRocksFormations();
    void MetamorphismAndMetamorphicRocks();
    void OreDepositsAndGroundWater();
    void RockAquifersAndEarthquakes();
    void MassMovementsDamsAndGeologicalCharacteristics();
    void GeologicalSiltingAndTunnels();
    void MountainsValleysAndLakes();
    void WorksOfStreamsRiversAndSea();

    // No analytics event either.
    void CombinedTopics();
    void IslamicHistory();
    void IslamicKnowledge();

    // Each logs its event before the click sound.
    void BiologyClicked();
    void BiotechnologyClicked();
    void BotanyClicked();
    void ChemistryClicked();
    void ComputerScienceClicked();
    void SpaceAndUniverseClicked();
    void GeneralKnowledgeClicked();
    void GeneralScienceClicked();
    void GeologyClicked();
    void LogicAndIQClicked();
    void MathematicsClicked();
    void PhysicsClicked();
    void ZoologyClicked();
    void UnitedStatesClicked();
    void AustraliaClicked();
    void ChinaClicked();
    void EnglandClicked();
    void GermanyClicked();
    void GreeceClicked();
    void VelorianClicked();
    void HalloweenClicked();
    void IndiaClicked();
    void JapaneseClicked();
    void SpainClicked();
    void WorldWar1Clicked();
    void WorldWar2Clicked();

    void MainMenuButtonClicked();

    engine::AudioSource* audio = nullptr;
    std::shared_ptr<engine::AudioClip> BriefCaseSound;
    // Shown once a category is chosen, in place of the category panel.
    engine::Object* loadingPanel = nullptr;
    engine::Object* categoriesPanel = nullptr;

private:
    // A topic without an event.
    void Choose(const char* key);
    // A topic that logs event `id` with its label first.
    void Choose(const char* key, const char* label, const char* id);
    void StoreAndLoad(const char* key);
    void Click();
    FacebookAndPlayFabManager& Manager();
};

}  // namespace tallyra
