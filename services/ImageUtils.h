#pragma once

#include <memory>

#include "engine/Math.h"
#include "engine/Sprite.h"

namespace tallyra {

class ImageUtils {
public:
    // A picture of `rect` of the texture. It never fails: without a texture, or with a rectangle that does
    // not lie inside it, the answer is the empty picture (no pixels, an empty rectangle), so a row shows
    // nothing rather than breaking. The engine draws a sprite over its whole element, so `pivot` only
    // documents where the caller anchors it.
    static std::shared_ptr<engine::Sprite> CreateSprite(const std::shared_ptr<engine::Texture>& texture,
                                                        engine::SpriteRect rect, engine::Vec2 pivot);
};

}  // namespace tallyra
