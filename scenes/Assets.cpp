/*
 * Loads pictures and clips from the assets folder into one cache per App and hands the same object
 * out on later calls. PrefetchSprites files running decodes in the cache; LoadSprite takes a
 * decode out, or decodes on the spot, and makes the sprite on the calling thread. The maps have no
 * lock, so these functions rely on being called from one thread.
 */
#include "scenes/Assets.h"

#include <future>
#include <map>
#include <utility>

#include "engine/App.h"
#include "engine/Audio.h"
#include "engine/AudioClip.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"

namespace tallyra {

namespace {

struct Decoded {
    std::shared_ptr<engine::Texture> texture;
    std::string error;
};

// Runs on worker threads too, so it works on its own path and result and leaves the cache and the
// log alone; the error travels back for LoadSprite to report.
Decoded Decode(const std::filesystem::path& path) {
    Decoded decoded;
    decoded.texture = engine::Texture::LoadFromFile(path, &decoded.error);
    return decoded;
}

struct AssetCache {
    // Decodes still running are waited for before the cache goes: a future from std::async joins its thread.
    std::map<std::string, std::future<Decoded>> decoding;
    // A failed load is kept as a null entry, which is why it is neither tried nor logged again.
    std::map<std::string, std::shared_ptr<engine::Sprite>> sprites;
    std::map<std::string, std::shared_ptr<engine::AudioClip>> clips;
};

}  // namespace

std::shared_ptr<engine::Sprite> LoadSprite(engine::App& app, const std::string& relativePath) {
    auto& cache = app.Statics<AssetCache>();
    if (auto found = cache.sprites.find(relativePath); found != cache.sprites.end()) {
        return found->second;
    }
    Decoded decoded;
    if (auto started = cache.decoding.find(relativePath); started != cache.decoding.end()) {
        // get() waits for the thread if need be and leaves the future empty, so the entry is
        // erased and cannot be asked twice.
        decoded = started->second.get();
        cache.decoding.erase(started);
    } else {
        decoded = Decode(app.AssetsDir() / relativePath);
    }
    auto& [texture, error] = decoded;
    std::shared_ptr<engine::Sprite> sprite;
    if (texture) {
        sprite = engine::Sprite::Create(texture);
        sprite->name = relativePath;
    } else {
        app.GetLog().Warning("Missing picture " + relativePath + ": " + error);
    }
    cache.sprites.emplace(relativePath, sprite);
    return sprite;
}

void PrefetchSprites(engine::App& app, std::initializer_list<const char*> relativePaths) {
    auto& cache = app.Statics<AssetCache>();
    engine::Texture::PrepareDecoders();
    for (const char* relativePath : relativePaths) {
        if (cache.sprites.contains(relativePath) || cache.decoding.contains(relativePath)) {
            continue;
        }
        cache.decoding.emplace(relativePath,
                               std::async(std::launch::async, Decode, app.AssetsDir() / relativePath));
    }
}

std::shared_ptr<engine::AudioClip> LoadClip(engine::App& app, const std::string& relativePath) {
    auto& cache = app.Statics<AssetCache>().clips;
    if (auto found = cache.find(relativePath); found != cache.end()) {
        return found->second;
    }
    std::string error;
    auto clip = engine::AudioClip::Load(app.GetAudio(), app.AssetsDir() / relativePath, &error);
    if (!clip) {
        app.GetLog().Warning("Missing sound " + relativePath + ": " + error);
    }
    cache.emplace(relativePath, clip);
    return clip;
}

}  // namespace tallyra
