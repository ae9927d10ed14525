/*
 * Returns to the main menu by scene load alone, changing no shared state.
 */
#include "menus/GameControllerLevel1.h"

#include "engine/App.h"
#include "engine/SceneManager.h"

namespace tallyra {

void GameControllerLevel1::MainMenuButtonClick() {
    GetApp().GetSceneManager().LoadScene("MainMenu");
}

}  // namespace tallyra
