#pragma once

#include "engine/Math.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace tallyra {

// The answer colours; white is the neutral tint of every button and picture.
inline constexpr engine::Color kGreen{0, 1, 0, 1};
inline constexpr engine::Color kRed{1, 0, 0, 1};
inline constexpr engine::Color kWhite{1, 1, 1, 1};

// A button's colour is its picture's colour.
inline void SetPictureColor(engine::Button* button, engine::Color color) {
    if (button != nullptr && button->Picture() != nullptr) {
        button->Picture()->color = color;
    }
}

inline void SetTint(engine::Image* image, engine::Color color) {
    if (image != nullptr) {
        image->color = color;
    }
}

}  // namespace tallyra
