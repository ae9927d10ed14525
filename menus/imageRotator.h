#pragma once

#include "engine/Component.h"

namespace tallyra {

// A slow spinner: turns its own object counter-clockwise by a fixed step every frame.
class imageRotator : public engine::Component {
public:
    void Update() override;
};

}  // namespace tallyra
