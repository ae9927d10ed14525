#pragma once

namespace engine {
class Scene;
}

namespace tallyra {

// The main menu "MainMenu", the first scene of the build: the name panel, the main and mode button sets,
// the settings and about panels, the loading panel, and the controller on "GameControllerMainMenu".
void BuildMainMenu(engine::Scene& scene);

}  // namespace tallyra
