#pragma once

namespace engine {
class Scene;
}  // namespace engine

namespace tallyra {

// The scene "Start": a title, the engine's clock, a button that counts its presses. It proves the loop in
// both backends until the main menu takes build position 0.
void BuildStartScene(engine::Scene& scene);

}  // namespace tallyra
