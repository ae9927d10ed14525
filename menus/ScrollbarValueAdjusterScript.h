#pragma once

#include "engine/Component.h"

namespace engine {
class Scrollbar;
}

namespace tallyra {

// Puts a scroll bar at its top (value 1) when the screen starts, so a list opens at its first row.
class ScrollbarValueAdjusterScript : public engine::Component {
public:
    void Start() override;

    engine::Scrollbar* sbar = nullptr;
};

}  // namespace tallyra
