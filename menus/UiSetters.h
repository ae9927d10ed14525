#pragma once

#include <string>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace tallyra {

// The small steps controllers repeat on the elements their scene wired. An element the scene does not have
// in this mode (left null) is skipped; a controller's Start checks the ones every scene must wire.

inline void SetText(engine::Text* text, const std::string& value) {
    if (text != nullptr) {
        text->text = value;
    }
}

inline void SetShown(engine::Object* object, bool shown) {
    if (object != nullptr) {
        object->SetActive(shown);
    }
}

inline void SetTint(engine::Image* image, engine::Color color) {
    if (image != nullptr) {
        image->color = color;
    }
}

// A button's colour is its picture's colour.
inline void SetPictureColor(engine::Button* button, engine::Color color) {
    if (button != nullptr && button->Picture() != nullptr) {
        button->Picture()->color = color;
    }
}

}  // namespace tallyra
