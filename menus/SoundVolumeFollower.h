#pragma once

#include "engine/Component.h"

namespace engine {
class AudioSource;
}

namespace tallyra {

// Gives a screen's click source the sound slider's level when the scene wakes (`SoundsVolume`, default 0.5,
// times `scale`), for screens whose controllers leave their source at full volume: every sound of the game
// then follows the slider, and a slider at 0 silences them all. The slider only moves on the main menu, so
// a screen reads it once.
class SoundVolumeFollower : public engine::Component {
public:
    engine::AudioSource* source = nullptr;
    float scale = 0.2f;

    void Awake() override;
};

}  // namespace tallyra
