#pragma once

#include <memory>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace tallyra {

// The two steps every themed screen repeats with the account manager's look settings. Either side may be
// missing (a screen without that element, or a look not set): then nothing changes.
inline void WearPicture(engine::Image* image, const std::shared_ptr<engine::Sprite>& sprite) {
    if (image != nullptr) {
        image->sprite = sprite;
    }
}

inline void WearColour(engine::Text* text, const engine::Text* model) {
    if (text != nullptr && model != nullptr) {
        text->color = model->color;
    }
}

}  // namespace tallyra
