#pragma once

namespace engine {
class Scene;
}

namespace tallyra {

// The category screen "Categories": 49 topics in five groups, in a scrolling list that fits the portrait
// layout, with its controller, its theming and a loading panel for the quiz that loads behind it.
void BuildCategories(engine::Scene& scene);

}  // namespace tallyra
