#pragma once

#include "engine/Component.h"

namespace engine {
class Object;
}

namespace tallyra {

// The spinner on the quiz scene's set-up canvas: the canvas stays until the quiz reports set-up has ended.
class LoadingRotator : public engine::Component {
public:
    // Class-level state.
    struct Shared {
        // The quiz is still being set up; while it holds, the set-up canvas stays shown.
        bool GameSettingUpFlag = false;
    };

    void Start() override;
    void Update() override;

    engine::Object* GameSettingCanvas = nullptr;
};

}  // namespace tallyra
