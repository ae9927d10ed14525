#pragma once

#include "engine/Component.h"

namespace tallyra {

// The background music keeper. The first music object plays on through every scene; the copy a scene brings
// when it loads again removes itself at once, before its sound source can start. Wherever the music plays,
// its volume follows the "MusicVolume" preference (the menu's music slider writes it).
class MusicScript : public engine::Component {
public:
    void Awake() override;
    void Update() override;

private:
    void FollowVolume();
};

}  // namespace tallyra
