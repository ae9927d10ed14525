#pragma once

namespace engine {
class Scene;
}

namespace tallyra {

// The mode screen "GameModes": Solo, one opponent or three, then the category screen.
void BuildGameModes(engine::Scene& scene);

}  // namespace tallyra
