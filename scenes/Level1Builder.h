#pragma once

namespace engine {
class Scene;
}

namespace tallyra {

// The quiz scene: the set-up overlay, the network manager that makes the quiz canvas (the local one, or
// this device's presence in a duel), the failure watch and its connection-failure panel.
void BuildLevel1(engine::Scene& scene);

}  // namespace tallyra
