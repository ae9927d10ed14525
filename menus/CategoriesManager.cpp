/*
 * Copies the look settings onto the screen's widgets once, in Start; settings changed afterwards
 * don't reach the screen until it starts again.
 */
#include "menus/CategoriesManager.h"

#include "menus/Look.h"
#include "services/FacebookAndPlayFabManager.h"

namespace tallyra {

void CategoriesManager::Start() {
    const FacebookAndPlayFabManager& look = FacebookAndPlayFabManager::Instance(GetApp());
    WearPicture(titleButton, look.genericTitleButtonImage);
    WearColour(titleButtonText, look.genericTitleButtonText);
    WearPicture(BackToMainMenuButton, look.genericButtonImage);
    WearColour(BackToMainMenuButtonText, look.genericButtonText);
    WearPicture(loadingButton, look.genericLoadingImage);
}

}  // namespace tallyra
