/*
 * Uploads the pixels of Textures to SDL and keeps the results per texture and shrink level.
 * LevelFor turns a source and a drawn size into a level, and Get returns the copy for it, making
 * the pixels with LevelPixels when the level is above 0. A stored version shows when a copy is out
 * of date. Trim drops copies by the frame last given to Get, and the white pixel lives outside the
 * map, so it stays until the destructor.
 */
#include "engine/internal/TextureCache.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Texture.h"

namespace engine::internal {

namespace {

// The RGBA pixels halved once: each the average of its 2 x 2 block (the last row or column repeats on odd
// sizes), colours weighed by opacity so transparent pixels lend no colour to an edge.
std::vector<std::uint8_t> Halve(const std::vector<std::uint8_t>& pixels, int width, int height, int& outWidth,
                                int& outHeight) {
    // Rounding up keeps the odd column: a width of 5 becomes 3, and the last output pixel reads
    // column 4 twice.
    outWidth = std::max(1, (width + 1) / 2);
    outHeight = std::max(1, (height + 1) / 2);
    std::vector<std::uint8_t> out(size_t(outWidth) * size_t(outHeight) * 4);
    for (int y = 0; y < outHeight; ++y) {
        for (int x = 0; x < outWidth; ++x) {
            unsigned sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const int sx = std::min(width - 1, 2 * x + dx);
                    const int sy = std::min(height - 1, 2 * y + dy);
                    const std::uint8_t* p = &pixels[(size_t(sy) * size_t(width) + size_t(sx)) * 4];
                    sum[0] += unsigned(p[0]) * p[3];
                    sum[1] += unsigned(p[1]) * p[3];
                    sum[2] += unsigned(p[2]) * p[3];
                    sum[3] += p[3];
                }
            }
            std::uint8_t* q = &out[(size_t(y) * size_t(outWidth) + size_t(x)) * 4];
            for (int c = 0; c < 3; ++c) {
                // One opaque red pixel beside three clear ones stays fully red, since 65025 / 255
                // = 255, while its alpha drops to (255 + 2) / 4 = 64. A fully clear block has no
                // weight to divide by and becomes black.
                q[c] = sum[3] == 0 ? 0 : std::uint8_t((sum[c] + sum[3] / 2) / sum[3]);
            }
            q[3] = std::uint8_t((sum[3] + 2) / 4);
        }
    }
    return out;
}

}  // namespace

int TextureCache::LevelFor(float sourceWidth, float sourceHeight, float drawnWidth, float drawnHeight) {
    // Nothing is drawn at such a size, and the division below would fail on zero.
    if (drawnWidth <= 0 || drawnHeight <= 0) {
        return 0;
    }
    // The axis shrunk least decides, so neither loses detail it would show.
    float ratio = std::min(sourceWidth / drawnWidth, sourceHeight / drawnHeight);
    int level = 0;
    // 1024 x 1024 drawn at 200 x 300 has the ratios 5.12 and 3.41; the smaller is halved once to
    // 1.7, giving level 1.
    while (ratio >= 2 && level < kMaxLevel) {
        ratio /= 2;
        ++level;
    }
    return level;
}

std::vector<std::uint8_t> TextureCache::LevelPixels(const Texture& texture, int level, int& width,
                                                    int& height) {
    width = texture.Width();
    height = texture.Height();
    std::vector<std::uint8_t> pixels = texture.Pixels();
    // Each level is made from the one before: 100 x 50 at level 2 goes through 50 x 25 to 25 x 13.
    for (int n = 0; n < std::clamp(level, 0, kMaxLevel); ++n) {
        int halfWidth = 0;
        int halfHeight = 0;
        pixels = Halve(pixels, width, height, halfWidth, halfHeight);
        width = halfWidth;
        height = halfHeight;
    }
    return pixels;
}

TextureCache::~TextureCache() {
    for (auto& [id, entry] : entries_) {
        if (entry.texture != nullptr) {
            SDL_DestroyTexture(entry.texture);
        }
    }
    if (white_ != nullptr) {
        SDL_DestroyTexture(white_);
    }
}

SDL_Texture* TextureCache::Get(const Texture& texture, long long frame, int level) {
    if (texture.Width() <= 0 || texture.Height() <= 0) {
        return nullptr;
    }
    level = std::clamp(level, 0, kMaxLevel);
    // The level takes the low three bits, so id 5 at level 2 has key 42. Keys of different
    // textures would collide if kMaxLevel rose above 7.
    const std::uint64_t key = (texture.Id() << 3) | std::uint64_t(level);
    auto found = entries_.find(key);
    if (found != entries_.end() && found->second.version == texture.Version() &&
        found->second.texture != nullptr) {
        found->second.lastUsed = frame;
        return found->second.texture;
    }
    // Either a new, empty entry or an outdated one, whose SDL texture is reused below if the size
    // still matches.
    Entry& entry = entries_[key];
    entry.lastUsed = frame;
    int width = texture.Width();
    int height = texture.Height();
    // Declared outside the branch because `pixels` may point into it until the upload.
    std::vector<std::uint8_t> halved;
    const std::uint8_t* pixels = texture.Pixels().data();
    if (level > 0) {
        halved = LevelPixels(texture, level, width, height);
        pixels = halved.data();
    }
    if (entry.texture == nullptr || entry.width != width || entry.height != height) {
        if (entry.texture != nullptr) {
            SDL_DestroyTexture(entry.texture);
        }
        entry.texture =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
        if (entry.texture == nullptr) {
            // No entry without a texture is left behind, so the next call tries again. `entry`
            // must not be used after this.
            entries_.erase(key);
            return nullptr;
        }
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
        entry.width = width;
        entry.height = height;
    }
    // The pixels are packed without padding, four bytes each, so a row is `width * 4` bytes.
    SDL_UpdateTexture(entry.texture, nullptr, pixels, width * 4);
    entry.version = texture.Version();
    return entry.texture;
}

// Made on first use; after a failure it returns null and the next call tries again.
SDL_Texture* TextureCache::White() {
    if (white_ == nullptr) {
        white_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
        if (white_ != nullptr) {
            // All four bytes are equal, so the byte order does not matter.
            const Uint32 pixel = 0xFFFFFFFF;
            SDL_UpdateTexture(white_, nullptr, &pixel, 4);
            SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
        }
    }
    return white_;
}

void TextureCache::Trim(long long frame) {
    std::erase_if(entries_, [frame](auto& item) {
        // The copy is kept while at most kKeepFrames frames have passed since its last use. Levels
        // age separately, so one can go while another of the same texture stays.
        if (frame - item.second.lastUsed <= kKeepFrames) {
            return false;
        }
        if (item.second.texture != nullptr) {
            SDL_DestroyTexture(item.second.texture);
        }
        return true;
    });
}

}  // namespace engine::internal
