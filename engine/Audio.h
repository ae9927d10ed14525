#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/AudioClip.h"

namespace engine {

class Log;

// One play of a clip, as tests read it.
struct AudioPlay {
    std::string clip;  // the clip's Name()
    float volume = 1;  // the effective volume, 0..1
    bool loop = false;
};

// A handle on one playing sound, to stop it or change its volume. It never touches the clip itself, so a
// voice may outlive its clip.
struct AudioVoice {
    int channel = -1;               // -1: playing silently (no device) or not at all
    const void* samples = nullptr;  // the clip's samples while they play; identifies the sound on its channel
    bool playing = false;           // a play was started
    bool loop = false;
};

// One App's sound output through SDL_mixer. When no device opens (SDL_AUDIODRIVER=dummy on a machine
// without sound, or none at all) everything still works and records its plays; nothing is heard and
// nothing fails.
class Audio {
public:
    static constexpr std::size_t kRecordedPlays = 64;

    // With `openDevice` false the App stays silent on purpose.
    Audio(Log& log, bool openDevice);
    ~Audio();

    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    bool HasDevice() const { return deviceOpen_; }
    Log& GetLog() { return log_; }

    // Plays `clip` on a free channel at `volume` (clamped to 0..1) and records the play.
    AudioVoice Play(const AudioClip& clip, float volume, bool loop);
    void Stop(const AudioVoice& voice);
    // Silent voices: a looping one plays until stopped, a single one is over at once.
    bool IsPlaying(const AudioVoice& voice) const;
    void SetVolume(const AudioVoice& voice, float volume);

    // The latest plays, oldest first (at most kRecordedPlays).
    const std::deque<AudioPlay>& Plays() const { return plays_; }
    void ClearPlays() { plays_.clear(); }

private:
    bool Owns(const AudioVoice& voice) const;

    Log& log_;
    bool subsystemOpen_ = false;
    bool deviceOpen_ = false;
    std::deque<AudioPlay> plays_;
};

}  // namespace engine
