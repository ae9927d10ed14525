#include "menus/CategoriesManager.h"

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "services/FacebookAndPlayFabManager.h"

namespace tallyra {

namespace {

void Picture(engine::Image* image, const std::shared_ptr<engine::Sprite>& sprite) {
    if (image != nullptr) {
        image->sprite = sprite;
    }
}

void ColourOf(engine::Text* text, const engine::Text* model) {
    if (text != nullptr && model != nullptr) {
        text->color = model->color;
    }
}

}  // namespace

void CategoriesManager::Start() {
    const FacebookAndPlayFabManager& look = FacebookAndPlayFabManager::Instance(GetApp());
    Picture(titleButton, look.genericTitleButtonImage);
    ColourOf(titleButtonText, look.genericTitleButtonText);
    Picture(BackToMainMenuButton, look.genericButtonImage);
    ColourOf(BackToMainMenuButtonText, look.genericButtonText);
    Picture(loadingButton, look.genericLoadingImage);
}

}  // namespace tallyra
