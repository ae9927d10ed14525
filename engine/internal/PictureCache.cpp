/*
 * Keeps ready-to-copy pictures under a key naming the source pixels, their version, the cut, the
 * drawn size and the tint. Level turns a texture into a picture, and Sized derives cut, scaled or
 * tinted ones from such a source; both look the key up first and compute only on a miss. Lookups
 * and additions stamp the entry with the caller's frame number. Evict and Trim choose what to drop
 * by that stamp, so a returned pointer should not be held beyond the frame it was asked for.
 */
#include "engine/internal/PictureCache.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "engine/Texture.h"
#include "engine/internal/TextureCache.h"

namespace engine::internal {

namespace {

// The tint that changes nothing, as v * 255 / 255 = v in each channel.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// Multiplies every pixel by the tint, each channel rounded down as SDL's modulated copies do.
void Tint(std::vector<std::uint32_t>& pixels, std::uint32_t tint) {
    // The tint has alpha in its lowest byte and a pixel has it in its highest, hence the different
    // shifts. A channel of 200 under a tint of 128 becomes 25600 / 255 = 100.
    const std::uint32_t r = tint >> 24;
    const std::uint32_t g = (tint >> 16) & 0xFF;
    const std::uint32_t b = (tint >> 8) & 0xFF;
    const std::uint32_t a = tint & 0xFF;
    for (std::uint32_t& pixel : pixels) {
        const std::uint32_t outA = (pixel >> 24) * a / 255;
        const std::uint32_t outR = ((pixel >> 16) & 0xFF) * r / 255;
        const std::uint32_t outG = ((pixel >> 8) & 0xFF) * g / 255;
        const std::uint32_t outB = (pixel & 0xFF) * b / 255;
        pixel = (outA << 24) | (outR << 16) | (outG << 8) | outB;
    }
}

}  // namespace

// Mixes in every field of the key. A collision costs time but never returns the wrong picture,
// since the map also compares whole keys.
std::size_t PictureCache::KeyHash::operator()(const Key& key) const {
    std::size_t hash = std::size_t(key.source) * 1000003u ^ std::size_t(key.version);
    for (int part : {key.x, key.y, key.width, key.height, key.drawnWidth, key.drawnHeight}) {
        hash = hash * 1000003u ^ std::size_t(unsigned(part));
    }
    return hash * 1000003u ^ key.tint;
}

// The low three bits carry the level, so texture id 5 at level 2 becomes 42. Levels outside the
// range share the id of the nearest valid one.
std::uint64_t PictureCache::LevelId(const Texture& texture, int level) {
    return (texture.Id() << 3) | std::uint64_t(std::clamp(level, 0, TextureCache::kMaxLevel));
}

// A hit renews the stamp, which shields the entry from Evict for this frame and restarts Trim's
// count.
const Picture* PictureCache::Find(const Key& key, long long frame) {
    auto found = entries_.find(key);
    if (found == entries_.end()) {
        return nullptr;
    }
    found->second.lastUsed = frame;
    return found->second.picture.get();
}

// Call only after Find has missed: bytes_ grows by the new picture and nothing is taken off for
// one already under the key.
const Picture* PictureCache::Keep(const Key& key, std::unique_ptr<Picture> picture, long long frame) {
    bytes_ += picture->Bytes();
    Entry& entry = entries_[key];
    entry.picture = std::move(picture);
    entry.lastUsed = frame;
    const Picture* kept = entry.picture.get();
    // The new entry already bears the current frame, so Evict passes over it and the pointer stays
    // good.
    if (bytes_ > maxBytes_) {
        Evict(frame);
    }
    return kept;
}

// Drops the oldest entries until the total fits. With a limit of 100 and entries of 60 from frame
// 3, 30 from frame 4 and 50 from the current frame 5, dropping the 60 leaves 80 and stops. If the
// current frame's pictures alone exceed the limit, the total stays above it.
void PictureCache::Evict(long long frame) {
    std::vector<std::pair<long long, Key>> byAge;
    byAge.reserve(entries_.size());
    for (const auto& [key, entry] : entries_) {
        if (entry.lastUsed != frame) {
            byAge.emplace_back(entry.lastUsed, key);
        }
    }
    std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [lastUsed, key] : byAge) {
        if (bytes_ <= maxBytes_) {
            break;
        }
        auto found = entries_.find(key);
        bytes_ -= found->second.picture->Bytes();
        entries_.erase(found);
    }
}

const Picture* PictureCache::Level(const Texture& texture, int level, long long frame) {
    if (texture.Width() <= 0 || texture.Height() <= 0) {
        return nullptr;
    }
    // Sized clamps its cuts to non-negative positions, so the -1 fields keep a level's key apart
    // from any cut's.
    const Key key{LevelId(texture, level), texture.Version(), -1, -1, -1, -1, -1, -1, 0};
    if (const Picture* found = Find(key, frame)) {
        return found;
    }
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> rgba = TextureCache::LevelPixels(texture, level, width, height);
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    // Reorders R, G, B, A bytes into one word: 10, 20, 30, 255 becomes 0xFF0A141E.
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint8_t* p = &rgba[i * 4];
        pixels[i] =
            (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    }
    return Keep(key, std::make_unique<Picture>(width, height, std::move(pixels)), frame);
}

const Picture* PictureCache::Sized(const Picture& source, std::uint64_t sourceId, std::uint64_t sourceVersion,
                                   const Picture::Area& area, int width, int height, std::uint32_t tint,
                                   long long frame) {
    if (width <= 0 || height <= 0 || source.Width() <= 0 || source.Height() <= 0) {
        return nullptr;
    }
    Picture::Area cut = area;
    // The corner is clamped first because it limits the size. In a source 10 wide, x = 12 with
    // width 5 becomes x = 9 with width 1, so at least one pixel is always left to read.
    cut.x = std::clamp(cut.x, 0, source.Width() - 1);
    cut.y = std::clamp(cut.y, 0, source.Height() - 1);
    cut.width = std::clamp(cut.width, 1, source.Width() - cut.x);
    cut.height = std::clamp(cut.height, 1, source.Height() - cut.y);
    const bool whole =
        cut.x == 0 && cut.y == 0 && cut.width == source.Width() && cut.height == source.Height();
    if (whole && width == source.Width() && height == source.Height() && tint == kWhite) {
        return &source;
    }
    // Built from the clamped cut, so areas that end up the same share one entry.
    const Key key{sourceId, sourceVersion, cut.x, cut.y, cut.width, cut.height, width, height, tint};
    if (const Picture* found = Find(key, frame)) {
        return found;
    }
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    if (cut.width == width && cut.height == height) {
        for (int y = 0; y < height; ++y) {
            const auto* from =
                source.Pixels().data() + std::size_t(cut.y + y) * std::size_t(source.Width()) + cut.x;
            std::copy(from, from + width, pixels.data() + std::size_t(y) * std::size_t(width));
        }
    } else if (!source.Smooth()) {
        // SDL's scaled blended copy to the nearest pixel: 16.16 steps from half a step in.
        const std::uint32_t stepX = (std::uint32_t(cut.width) << 16) / std::uint32_t(width);
        const std::uint32_t stepY = (std::uint32_t(cut.height) << 16) / std::uint32_t(height);
        // Starting half a step in samples the middle of each stretch: 4 pixels drawn as 2 have a
        // step of 2.0, start at 1.0 and pick pixels 1 and 3.
        std::uint32_t positionY = stepY / 2;
        for (int y = 0; y < height; ++y, positionY += stepY) {
            const int sourceY = std::min(cut.height - 1, int(positionY >> 16));
            const std::uint32_t* row =
                source.Pixels().data() + std::size_t(cut.y + sourceY) * std::size_t(source.Width()) + cut.x;
            std::uint32_t positionX = stepX / 2;
            for (int x = 0; x < width; ++x, positionX += stepX) {
                pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                    row[std::min(cut.width - 1, int(positionX >> 16))];
            }
        }
    } else {
        // SDL's own linear stretch: the pixels SDL would have made for this copy.
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint32_t*>(source.Pixels().data()), source.Width(), source.Height(), 32,
            source.Width() * 4, SDL_PIXELFORMAT_ARGB8888);
        // Wraps the vector's memory without copying, so the stretch writes straight into pixels,
        // and freeing the surface leaves them in place.
        SDL_Surface* to = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4,
                                                             SDL_PIXELFORMAT_ARGB8888);
        const SDL_Rect rect{cut.x, cut.y, cut.width, cut.height};
        const bool stretched =
            from != nullptr && to != nullptr && SDL_SoftStretchLinear(from, &rect, to, nullptr) == 0;
        SDL_FreeSurface(from);
        SDL_FreeSurface(to);
        // Nothing is kept on failure, so the next call tries again.
        if (!stretched) {
            return nullptr;
        }
    }
    if (tint != kWhite) {
        Tint(pixels, tint);
    }
    // An untinted cut of a smooth Text picture is still blended as Text; a tint or nearest-pixel
    // source switches to the Tinted rule.
    return Keep(key,
                std::make_unique<Picture>(
                    width, height, std::move(pixels),
                    tint != kWhite || !source.Smooth() ? Picture::Blending::Tinted : source.GetBlending(),
                    source.Smooth()),
                frame);
}

// An entry last used in frame 100 survives a Trim at frame 400 and goes at 401. Its bytes come off
// the total while the picture still exists to be measured.
void PictureCache::Trim(long long frame) {
    std::erase_if(entries_, [this, frame](auto& item) {
        if (frame - item.second.lastUsed <= kKeepFrames) {
            return false;
        }
        bytes_ -= item.second.picture->Bytes();
        return true;
    });
}

}  // namespace engine::internal
