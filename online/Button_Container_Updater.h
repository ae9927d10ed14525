#pragma once

#include <optional>
#include <string_view>

#include "engine/Component.h"

namespace engine {
class Text;
}

namespace tallyra {

// A room row's four texts, without a join button. An absent text is written as empty text.
class Button_Container_Updater : public engine::Component {
public:
    void SetNumber(std::optional<std::string_view> text);
    void SetName(std::optional<std::string_view> text);
    void SetPlayers(std::optional<std::string_view> text);
    void SetStatus(std::optional<std::string_view> text);

    engine::Text* Number = nullptr;
    engine::Text* Name = nullptr;
    engine::Text* Players = nullptr;
    engine::Text* Status = nullptr;
};

}  // namespace tallyra
