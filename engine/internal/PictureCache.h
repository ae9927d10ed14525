#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/internal/Picture.h"

namespace engine {
class Texture;
}

namespace engine::internal {

// The pictures a software target draws one to one: each texture's copy at the level it is drawn from, and
// each picture cut, scaled (linear filtering, as SDL scales a copy) and tinted to the size and colour it is
// drawn at, so a frame that draws what the last one drew copies pixels and computes nothing.
//
// Bounded: entries not drawn for kKeepFrames frames go on Trim, and past `maxBytes` the least recently
// drawn entries go at once, never one drawn in the current frame (its pixels may still be in use).
class PictureCache {
public:
    static constexpr long long kKeepFrames = 300;
    static constexpr std::size_t kDefaultMaxBytes = std::size_t(256) << 20;

    explicit PictureCache(std::size_t maxBytes = kDefaultMaxBytes) : maxBytes_(maxBytes) {}

    // `texture` halved `level` times (see TextureCache), as a picture; null when the texture is empty.
    const Picture* Level(const Texture& texture, int level, long long frame);

    // `source` cut to `area`, scaled to width x height and multiplied by `tint` (0xRRGGBBAA), blended as
    // `source` is unless tinted; `source` itself when that changes nothing. `sourceId` and `sourceVersion`
    // name the source's pixels: a new version makes new copies. Null for an empty size.
    const Picture* Sized(const Picture& source, std::uint64_t sourceId, std::uint64_t sourceVersion,
                         const Picture::Area& area, int width, int height, std::uint32_t tint,
                         long long frame);

    // The key a texture's level goes by as a Sized source.
    static std::uint64_t LevelId(const Texture& texture, int level);

    void Trim(long long frame);
    std::size_t Size() const { return entries_.size(); }
    std::size_t Bytes() const { return bytes_; }

private:
    struct Key {
        std::uint64_t source = 0;
        std::uint64_t version = 0;
        int x = 0, y = 0, width = 0, height = 0;  // the cut of the source; all -1 for a texture's level
        int drawnWidth = 0, drawnHeight = 0;
        std::uint32_t tint = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Entry {
        std::unique_ptr<Picture> picture;
        long long lastUsed = 0;
    };
    const Picture* Find(const Key& key, long long frame);
    const Picture* Keep(const Key& key, std::unique_ptr<Picture> picture, long long frame);
    void Evict(long long frame);

    std::size_t maxBytes_;
    std::size_t bytes_ = 0;
    std::unordered_map<Key, Entry, KeyHash> entries_;
};

}  // namespace engine::internal
