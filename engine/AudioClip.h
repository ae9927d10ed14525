#pragma once

#include <filesystem>
#include <memory>
#include <string>

struct Mix_Chunk;

namespace engine {

class Audio;

// A sound decoded into memory (WAV or OGG). Without an audio device the clip keeps its name only: it
// plays silently, and its length is unknown (0).
class AudioClip {
public:
    // Loads a clip for `audio`'s device. Returns nullptr with `error` set when the file is missing or, with a
    // device, cannot be decoded.
    static std::shared_ptr<AudioClip> Load(Audio& audio, const std::filesystem::path& file,
                                           std::string* error = nullptr);
    // A clip that is only a name, for tests and for sounds the game names but does not ship.
    explicit AudioClip(std::string name) : name_(std::move(name)) {}
    ~AudioClip();

    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // The file name without its extension ("click" for sounds/click.wav).
    const std::string& Name() const { return name_; }
    // In seconds; 0 when unknown.
    double Length() const { return length_; }

    // Engine use: the decoded samples, or null when silent.
    Mix_Chunk* Chunk() const { return chunk_; }

private:
    std::string name_;
    Mix_Chunk* chunk_ = nullptr;
    double length_ = 0;
};

}  // namespace engine
