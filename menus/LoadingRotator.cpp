#include "menus/LoadingRotator.h"

#include "engine/App.h"
#include "engine/Object.h"

namespace tallyra {

void LoadingRotator::Start() {
    GetApp().Statics<Shared>().GameSettingUpFlag = true;
}

void LoadingRotator::Update() {
    if (!GetApp().Statics<Shared>().GameSettingUpFlag && GameSettingCanvas != nullptr) {
        GameSettingCanvas->SetActive(false);
    }
    // A fixed step per frame: the spin follows the frame rate.
    GetTransform().rotationZ += 2;
}

}  // namespace tallyra
