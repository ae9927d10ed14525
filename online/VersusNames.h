#pragma once

#include "engine/Component.h"

namespace engine {
class Text;
}  // namespace engine

namespace tallyra {

// The words of the lobby's versus panel, kept up every frame: the player's network name under their own
// portrait, the other player's name in the room under the opponent's (a placeholder while the player is
// alone in the room), and what the spinners are waiting for.
class VersusNames : public engine::Component {
public:
    void Update() override;

    engine::Text* playerName = nullptr;
    engine::Text* opponentName = nullptr;
    engine::Text* waiting = nullptr;
};

}  // namespace tallyra
