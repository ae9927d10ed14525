#pragma once

#include <string>
#include <string_view>

namespace engine {
class Scene;
}

namespace tallyra {

// The category screen "Categories": 49 topics in five groups, in a scrolling list that fits the portrait
// layout, with its controller, its theming and a loading panel for the quiz that loads behind it.
void BuildCategories(engine::Scene& scene);

// What the topic's button calls a category key ("Geology (all topics)" for "Geeology"); the key itself for
// a key of no button.
std::string TopicLabel(std::string_view key);

}  // namespace tallyra
