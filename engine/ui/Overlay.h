#pragma once

#include <functional>

#include "engine/Component.h"

namespace engine {

// A layer over the screen (an advert, a dialog, a panel) that takes all input meant for what lies below it
// while it is shown: no press reaches anything drawn beneath it, wherever it lands, and keys are the
// overlay's (Input::KeysAllowed is false). Escape, the phone's back key, goes to the topmost shown overlay
// alone: it runs `onBack` (usually the overlay's own close) and nothing else sees the key that frame.
class Overlay : public Component {
public:
    std::function<void()> onBack;

    // Makes itself known to the UI event system, which looks for the topmost shown overlay only while one
    // is shown.
    void Awake() override;
};

}  // namespace engine
