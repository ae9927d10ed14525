#pragma once

#include "engine/Component.h"

namespace engine {
class Object;
class Text;
}  // namespace engine

namespace tallyra {

// The lobby's versus panel, on the object "LoadingPanel": a countdown in whole seconds that the lobby sets
// and watches, with the player's pictures sliding in from the right, the opponent's from the left, and the
// versus sign popping up at 10. Pictures move along their local x only, by a fixed step per frame, so the
// slides follow the frame rate; the countdown follows the clock, at most one step per frame.
class LoadingPanel : public engine::Component {
public:
    void Start() override;
    void Update() override;

    int LoadingTime = 45;
    engine::Text* Timer = nullptr;
    double SceneStartTime = 0;  // the engine clock, at its own precision
    int n = 0;
    int m = 0;
    // The player's side (right).
    engine::Object* PlayerImage = nullptr;
    engine::Object* PlayerLoadingImage = nullptr;
    // The opponent's side (left).
    engine::Object* OpponentImage = nullptr;
    engine::Object* OpponentLoadingImage = nullptr;
    engine::Object* versusText = nullptr;
};

}  // namespace tallyra
