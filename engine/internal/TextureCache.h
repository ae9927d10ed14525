#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {
class Texture;
}

namespace engine::internal {

// The GPU copies of Textures for one SDL renderer, made on first draw, refreshed when a texture's pixels
// change and dropped once not drawn for a while. Keyed by Texture::Id, so a cache entry never keeps a
// Texture alive.
class TextureCache {
public:
    static constexpr long long kKeepFrames = 300;

    explicit TextureCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Null when the texture is empty or cannot be made.
    SDL_Texture* Get(const Texture& texture, long long frame);
    // White, one pixel: plain rectangles draw with it when rotated.
    SDL_Texture* White();
    void Trim(long long frame);
    std::size_t Size() const { return entries_.size(); }

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        std::uint64_t version = 0;
        int width = 0;
        int height = 0;
        long long lastUsed = 0;
    };
    SDL_Renderer* renderer_;
    std::unordered_map<std::uint64_t, Entry> entries_;
    SDL_Texture* white_ = nullptr;
};

}  // namespace engine::internal
