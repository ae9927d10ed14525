#pragma once

#include <memory>

#include "engine/Audio.h"
#include "engine/Component.h"

namespace engine {

class AudioClip;

// A sound source on an object: its own clip (music, a looping sound) and one-shot plays of other clips.
// Every play's volume is the source's `volume` times the play's own scale; a change of `volume` reaches the
// source's own playing clip within a frame. Silent, and still recorded, when the App has no sound device.
class AudioSource : public Component {
public:
    void Update() override;
    void OnDestroy() override;

    void Play();
    void Stop();
    bool IsPlaying() const;
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1);

    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    bool loop = false;
    bool playOnStart = false;

    void Start() override;

private:
    AudioVoice voice_;
    float appliedVolume_ = -1;
};

}  // namespace engine
