#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {
class RectTransform;
class Text;
}  // namespace engine

namespace tallyra {

// The category screen's second line on each topic a player has played: "Best 735 - 82%" under the topic's
// name, from the player's progress (TopicProgress) when the screen starts. A topic not yet played keeps its
// button as it was.
class TopicProgressLines : public engine::Component {
public:
    struct Topic {
        std::string key;
        engine::Text* line = nullptr;
        // The topic's name: it moves up into the top of the button to make room for the line.
        engine::RectTransform* label = nullptr;
    };

    void Start() override;

    std::vector<Topic> Topics;
    // How far the name's box gives way at its bottom, in reference units.
    float LineHeight = 44;
};

}  // namespace tallyra
