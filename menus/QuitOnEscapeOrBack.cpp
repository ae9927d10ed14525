/*
 * Polls the back key every frame and asks the app to quit.
 */
#include "menus/QuitOnEscapeOrBack.h"

#include "engine/App.h"
#include "menus/BackKey.h"

namespace tallyra {

void QuitOnEscapeOrBack::Update() {
    if (BackKeyPressed(GetApp())) {
        GetApp().Quit();
    }
}

}  // namespace tallyra
