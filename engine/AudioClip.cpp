/*
 * Turns a sound file into a clip that owns its decoded SDL_mixer samples and frees them at the end
 * of its life. Load checks the file first and then asks `audio` for a device, so without one a
 * file that cannot be decoded still gives a clip.
 */
#include "engine/AudioClip.h"

#include <SDL_mixer.h>

#include <system_error>

#include "engine/Audio.h"

namespace engine {

std::shared_ptr<AudioClip> AudioClip::Load(Audio& audio, const std::filesystem::path& file,
                                           std::string* error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        if (error != nullptr) {
            *error = "no such sound file: " + file.string();
        }
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>(file.stem().string());
    if (!audio.HasDevice()) {
        return clip;
    }
    // The mixer does not close a stream it cannot decode, so the stream stays ours to close.
    SDL_RWops* stream = SDL_RWFromFile(file.c_str(), "rb");
    clip->chunk_ = stream != nullptr ? Mix_LoadWAV_RW(stream, 0) : nullptr;
    if (stream != nullptr) {
        SDL_RWclose(stream);
    }
    if (clip->chunk_ == nullptr) {
        if (error != nullptr) {
            *error = "cannot decode " + file.string() + ": " + Mix_GetError();
        }
        return nullptr;
    }
    int frequency = 0;
    int channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) != 0 && frequency > 0 && channels > 0) {
        // `alen` counts bytes in the device's own format, so the length follows from its byte
        // rate: 88200 bytes at 44100 Hz, 2 channels and 16 bits give 88200 / (44100 * 2 * 2) = 0.5
        // seconds.
        const int bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
        clip->length_ = double(clip->chunk_->alen) / double(frequency * channels * bytesPerSample);
    }
    return clip;
}

AudioClip::~AudioClip() {
    if (chunk_ != nullptr) {
        Mix_FreeChunk(chunk_);  // also stops any channel still playing it
    }
}

}  // namespace engine
