#pragma once

namespace engine {
class Scene;
}

namespace tallyra {

// The scene "SinglePlayer" of the older single-player quiz, outside the screen flow (the script driver and
// tests load it by name): its seven test questions, a main-menu button, and the back key to leave the game.
void BuildSinglePlayer(engine::Scene& scene);

}  // namespace tallyra
