#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/ui/Text.h"

namespace tallyra {

// Writes a row's text field; an absent text becomes empty text, and an unwired field is skipped.
inline void SetRowText(engine::Text* field, std::optional<std::string_view> text) {
    if (field != nullptr) {
        field->text = std::string(text.value_or(""));
    }
}

// A row field's text, empty when the field is not wired.
inline std::string RowText(const engine::Text* field) {
    return field == nullptr ? std::string() : field->text;
}

}  // namespace tallyra
