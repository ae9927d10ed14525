#pragma once

#include "engine/Component.h"

namespace engine {
class Object;
}

namespace tallyra {

// On the results screen: adds the quiz just played to the player's progress (TopicProgress) once, when the
// screen starts, and shows `NewBest` when the quiz beat the topic's best. A results screen with no question
// asked (nothing was played) adds nothing.
class ProgressKeeper : public engine::Component {
public:
    void Start() override;

    engine::Object* NewBest = nullptr;
};

}  // namespace tallyra
