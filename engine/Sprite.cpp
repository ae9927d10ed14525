/*
 * Ties a texture to a pixel rectangle and derives the sprite's name and aspect ratio from them.
 */
#include "engine/Sprite.h"

#include <cassert>

namespace engine {

namespace {
SpriteRect Whole(const std::shared_ptr<Texture>& texture) {
    // A null texture gives an empty rect, so the assert in the main constructor gets to report it.
    return {0, 0, texture ? texture->Width() : 0, texture ? texture->Height() : 0};
}
}  // namespace

// Copied, not moved: argument evaluation order is unspecified and Whole still has to read it.
Sprite::Sprite(std::shared_ptr<Texture> texture) : Sprite(texture, Whole(texture)) {}

Sprite::Sprite(std::shared_ptr<Texture> texture, SpriteRect rect)
    : texture_(std::move(texture)), rect_(rect) {
    assert(texture_ != nullptr && "a sprite needs a texture");
    assert(rect.x >= 0 && rect.y >= 0 && rect.width >= 0 && rect.height >= 0 &&
           rect.x + rect.width <= texture_->Width() && rect.y + rect.height <= texture_->Height() &&
           "a sprite's rect must lie inside its texture");
    name = texture_->name;
}

float Sprite::Aspect() const {
    if (rect_.width <= 0 || rect_.height <= 0) {
        return 1.0f;
    }
    return float(rect_.width) / float(rect_.height);
}

}  // namespace engine
