#pragma once

#include <vector>

#include "engine/Component.h"

namespace engine {
class Object;
}  // namespace engine

namespace tallyra {

// Shows an opponent's portrait only while that opponent's score panel shows, and keeps the portrait's mark
// and name tag hidden while it does not: a quiz shows the pictures of those who play, not of empty seats.
// It only hides the others; whoever owns the mark and the name tag shows them.
class PortraitFollower : public engine::Component {
public:
    void Update() override;

    engine::Object* Panel = nullptr;
    engine::Object* Picture = nullptr;
    std::vector<engine::Object*> HiddenWithThePanel;
};

}  // namespace tallyra
