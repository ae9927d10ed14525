#pragma once

#include "scenes/QuizCanvasBuilder.h"

namespace engine {
class Scene;
}

namespace tallyra {

class NetworkPrefabs;

// The local quiz canvas of a quiz played offline.
inline constexpr QuizCanvasTuning kOfflineCanvasTuning{.MaximumQuesions = 10, .AnswerTimer = 30};

// The shared quiz canvas of a duel: 25 questions or more keep the set-up overlay up until the other
// device's question order has come.
inline constexpr QuizCanvasTuning kDuelCanvasTuning{.MaximumQuesions = 25, .AnswerTimer = 30};

// The quiz scene: the set-up overlay, the network manager that makes the quiz canvas (the local one, or
// this device's presence in a duel), the failure watch and its connection-failure panel.
void BuildLevel1(engine::Scene& scene);

// The duel's networked objects: the presence object "Player" and the shared quiz canvas "Canvas".
void RegisterDuelPrefabs(NetworkPrefabs& prefabs);

}  // namespace tallyra
