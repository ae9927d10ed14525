/*
 * Cuts a sprite out of a texture once the rectangle is known to fit, and answers a misfit with a
 * new zero-sized texture and sprite.
 */
#include "services/ImageUtils.h"

namespace tallyra {

namespace {

// Edges may touch: a rectangle of 100 by 100 at 0,0 fits a texture 100 wide, not one 99 wide.
bool Inside(const engine::Texture& texture, engine::SpriteRect rect) {
    return rect.x >= 0 && rect.y >= 0 && rect.width >= 0 && rect.height >= 0 &&
           rect.x + rect.width <= texture.Width() && rect.y + rect.height <= texture.Height();
}

}  // namespace

std::shared_ptr<engine::Sprite> ImageUtils::CreateSprite(const std::shared_ptr<engine::Texture>& texture,
                                                         engine::SpriteRect rect, engine::Vec2 /*pivot*/) {
    if (texture == nullptr || !Inside(*texture, rect)) {
        return std::make_shared<engine::Sprite>(std::make_shared<engine::Texture>(0, 0),
                                                engine::SpriteRect{});
    }
    return std::make_shared<engine::Sprite>(texture, rect);
}

}  // namespace tallyra
