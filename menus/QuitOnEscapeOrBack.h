#pragma once

#include "engine/Component.h"

namespace tallyra {

// Leaves the game when the back key (Escape) goes down, on any scene that carries it.
class QuitOnEscapeOrBack : public engine::Component {
public:
    void Update() override;
};

}  // namespace tallyra
