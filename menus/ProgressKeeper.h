#pragma once

#include <vector>

#include "engine/Component.h"
#include "quiz/AskedQuestion.h"

namespace engine {
class Object;
}

namespace tallyra {

// On the results screen: adds the quiz just played to the player's progress (TopicProgress) once, when the
// screen starts, and shows `NewBest` when the quiz beat the topic's best. A results screen with no question
// asked (nothing was played) adds nothing, and so does one shown again over the same quiz's results (the
// older single-player screen ends on the results of the last quiz).
class ProgressKeeper : public engine::Component {
public:
    // Per App: the questions of the quiz last added.
    struct Shared {
        std::vector<AskedQuestion> kept;
    };

    void Start() override;

    engine::Object* NewBest = nullptr;
};

}  // namespace tallyra
