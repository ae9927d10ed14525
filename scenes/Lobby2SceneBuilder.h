#pragma once

namespace engine {
class Scene;
}

namespace tallyra {

// The matchmaking lobby "Lobby2Scene": the name, connecting and failure panels, the versus panel, the
// hand-operated room list with its create-room panel and notices, and the lobby controller wired to them.
void BuildLobby2Scene(engine::Scene& scene);

}  // namespace tallyra
