#pragma once

namespace engine {
class Scene;
}

namespace tallyra {

// The room browser: an immediate-mode list of the rooms of its own lobby, with its own room making.
void BuildRoomBrowser(engine::Scene& scene);

}  // namespace tallyra
