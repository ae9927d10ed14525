#pragma once

#include "engine/Component.h"

namespace tallyra {

// A spinner for the connecting notice: turns its own object clockwise by a fixed step every frame.
class ConnectingImageRotator : public engine::Component {
public:
    void Update() override;
};

}  // namespace tallyra
