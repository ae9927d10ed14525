#pragma once

#include "scenes/GameSettings.h"

namespace engine {
class App;
class SceneManager;
}  // namespace engine

namespace tallyra {

// Registers every scene of the game with its build position.
void RegisterScenes(engine::SceneManager& scenes);

// Makes an App the game: its services, the objects that live for the whole run (the account manager
// "TallyraManager" and the advert manager "AdManager") and its scenes. Loads no scene.
void SetUpGame(engine::App& app, const GameSettings& settings = {});

}  // namespace tallyra
