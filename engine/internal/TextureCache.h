#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {
class Texture;
}

namespace engine::internal {

// The GPU copies of Textures for one SDL renderer, made on first draw, refreshed when a texture's pixels
// change and dropped once not drawn for a while. Keyed by Texture::Id, so a cache entry never keeps a
// Texture alive.
//
// A picture drawn at less than half its size is drawn from a smaller copy (level n: halved n times, each
// pixel the average of the four below it, weighed by their opacity), and every copy is scaled with linear
// filtering: pictures stay smooth at any window size instead of dropping pixels.
class TextureCache {
public:
    static constexpr long long kKeepFrames = 300;

    explicit TextureCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    static constexpr int kMaxLevel = 4;

    // Null when the texture is empty or cannot be made. `level` 0 is the texture itself.
    SDL_Texture* Get(const Texture& texture, long long frame, int level = 0);
    // The level to draw `source` texture pixels into `drawn` pixels from, with the source shrunk to it.
    static int LevelFor(float sourceWidth, float sourceHeight, float drawnWidth, float drawnHeight);
    // The RGBA pixels of `level`, and its size.
    static std::vector<std::uint8_t> LevelPixels(const Texture& texture, int level, int& width, int& height);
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
