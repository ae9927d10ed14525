#pragma once

#include <vector>

#include "engine/Component.h"

namespace engine {
class Button;
}

namespace tallyra {

// Dresses the buttons it lists in the account manager's ordinary button look (picture and label colour)
// when its screen starts, as each themed screen does for the buttons of its own controller.
class LookWearer : public engine::Component {
public:
    void Start() override;

    std::vector<engine::Button*> Buttons;
};

}  // namespace tallyra
