#pragma once

namespace engine {
class Scene;
}

namespace tallyra {

// The results screen "Result": the counts, four ranked slots, the duel's outcome line and the ways on, with
// its controller wired.
void BuildResult(engine::Scene& scene);

}  // namespace tallyra
