/*
 * Plays sounds through the App's Audio, keeping a voice for the source's own clip so that Update,
 * Stop and OnDestroy can still reach it.
 */
#include "engine/AudioSource.h"

#include "engine/App.h"
#include "engine/AudioClip.h"

namespace engine {

void AudioSource::Start() {
    if (playOnStart) {
        Play();
    }
}

void AudioSource::Update() {
    if (appliedVolume_ != volume && IsPlaying()) {
        GetApp().GetAudio().SetVolume(voice_, volume);
        appliedVolume_ = volume;
    }
}

void AudioSource::OnDestroy() {
    Stop();
}

void AudioSource::Play() {
    if (!clip) {
        return;
    }
    // `voice_` holds a single play; without this the earlier sound would go on with no handle left
    // to stop it.
    Stop();
    voice_ = GetApp().GetAudio().Play(*clip, volume, loop);
    appliedVolume_ = volume;
}

void AudioSource::Stop() {
    if (voice_.playing) {
        GetApp().GetAudio().Stop(voice_);
        voice_ = {};
    }
}

bool AudioSource::IsPlaying() const {
    return voice_.playing && GetApp().GetAudio().IsPlaying(voice_);
}

// The voice is dropped, so neither Stop nor a later change of `volume` reaches a one-shot.
void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (oneShot) {
        GetApp().GetAudio().Play(*oneShot, volume * volumeScale, false);
    }
}

}  // namespace engine
