#pragma once

#include <memory>
#include <string>

#include "engine/Texture.h"

namespace engine {

// A part of a texture, in texture pixels, (0, 0) at the texture's top-left corner.
struct SpriteRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// What an Image draws: a texture and the part of it to show. Many sprites can share one texture.
class Sprite {
public:
    // The whole texture.
    explicit Sprite(std::shared_ptr<Texture> texture);
    // `rect` must lie inside the texture.
    Sprite(std::shared_ptr<Texture> texture, SpriteRect rect);

    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture) {
        return std::make_shared<Sprite>(std::move(texture));
    }

    const std::shared_ptr<Texture>& GetTexture() const { return texture_; }
    SpriteRect Rect() const { return rect_; }
    // Width over height of the rect (1 for an empty one), for images that preserve their aspect.
    float Aspect() const;

    std::string name;

private:
    std::shared_ptr<Texture> texture_;
    SpriteRect rect_;
};

}  // namespace engine
