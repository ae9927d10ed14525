#include "engine/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/Log.h"

namespace engine {

namespace {

constexpr int kChannels = 32;

int MixerVolume(float volume) {
    return int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

Audio::Audio(Log& log, bool openDevice) : log_(log) {
    if (!openDevice) {
        return;
    }
    // SDL counts subsystem and mixer opens, so several Apps in one process each open and close their own.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_.Info(std::string("Audio: no sound device (") + SDL_GetError() + "); playing silently");
        return;
    }
    subsystemOpen_ = true;
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log_.Info(std::string("Audio: no sound device (") + Mix_GetError() + "); playing silently");
        return;
    }
    deviceOpen_ = true;
    if (Mix_AllocateChannels(-1) < kChannels) {
        Mix_AllocateChannels(kChannels);
    }
}

Audio::~Audio() {
    if (deviceOpen_) {
        Mix_CloseAudio();
    }
    if (subsystemOpen_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

AudioVoice Audio::Play(const AudioClip& clip, float volume, bool loop) {
    volume = std::clamp(volume, 0.0f, 1.0f);
    plays_.push_back({clip.Name(), volume, loop});
    if (plays_.size() > kRecordedPlays) {
        plays_.pop_front();
    }
    AudioVoice voice{-1, clip.Chunk(), true, loop};
    if (!deviceOpen_ || clip.Chunk() == nullptr) {
        return voice;
    }
    const int channel = Mix_PlayChannel(-1, clip.Chunk(), loop ? -1 : 0);
    if (channel < 0) {
        // Every channel busy: the sound is dropped, as on a phone with too many at once.
        log_.Debug(std::string("Audio: cannot play ") + clip.Name() + ": " + Mix_GetError());
        return voice;
    }
    Mix_Volume(channel, MixerVolume(volume));
    voice.channel = channel;
    return voice;
}

bool Audio::Owns(const AudioVoice& voice) const {
    // A channel is reused once its sound ends; it is still ours only while it plays our clip.
    return deviceOpen_ && voice.channel >= 0 && voice.samples != nullptr && Mix_Playing(voice.channel) != 0 &&
           Mix_GetChunk(voice.channel) == voice.samples;
}

void Audio::Stop(const AudioVoice& voice) {
    if (Owns(voice)) {
        Mix_HaltChannel(voice.channel);
    }
}

bool Audio::IsPlaying(const AudioVoice& voice) const {
    if (!voice.playing) {
        return false;
    }
    if (voice.channel < 0) {
        return voice.loop;
    }
    return Owns(voice);
}

void Audio::SetVolume(const AudioVoice& voice, float volume) {
    if (Owns(voice)) {
        Mix_Volume(voice.channel, MixerVolume(volume));
    }
}

}  // namespace engine
