#pragma once

#include "engine/Component.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace tallyra {

// Themes the category screen when it starts: the account manager's look settings go onto its title, its
// main-menu button and its loading picture.
class CategoriesManager : public engine::Component {
public:
    void Start() override;

    engine::Image* titleButton = nullptr;
    engine::Text* titleButtonText = nullptr;
    engine::Image* BackToMainMenuButton = nullptr;
    engine::Text* BackToMainMenuButtonText = nullptr;
    engine::Image* loadingButton = nullptr;
};

}  // namespace tallyra
