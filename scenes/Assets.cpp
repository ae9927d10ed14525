#include "scenes/Assets.h"

#include <map>

#include "engine/App.h"
#include "engine/Audio.h"
#include "engine/AudioClip.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"

namespace tallyra {

namespace {

struct AssetCache {
    std::map<std::string, std::shared_ptr<engine::Sprite>> sprites;
    std::map<std::string, std::shared_ptr<engine::AudioClip>> clips;
};

}  // namespace

std::shared_ptr<engine::Sprite> LoadSprite(engine::App& app, const std::string& relativePath) {
    auto& cache = app.Statics<AssetCache>().sprites;
    if (auto found = cache.find(relativePath); found != cache.end()) {
        return found->second;
    }
    std::string error;
    auto texture = engine::Texture::LoadFromFile(app.AssetsDir() / relativePath, &error);
    std::shared_ptr<engine::Sprite> sprite;
    if (texture) {
        sprite = engine::Sprite::Create(texture);
        sprite->name = relativePath;
    } else {
        app.GetLog().Warning("Missing picture " + relativePath + ": " + error);
    }
    cache.emplace(relativePath, sprite);
    return sprite;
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
