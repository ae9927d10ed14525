/*
 * Start resets the counter's text, Update rewrites the clock and polls the back key every frame,
 * and StartButtonClick counts a press. The scene must wire both texts and the button, as they are
 * used without a null check.
 */
#include "menus/StartScreen.h"

#include <cmath>
#include <string>

#include "engine/App.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "menus/BackKey.h"

namespace tallyra {

void StartScreen::Start() {
    clickCountText->text = "Clicks: 0";
}

void StartScreen::Update() {
    // Rounded down, so 61.9 seconds show as "61 s".
    Timer->text = std::to_string(static_cast<long long>(std::floor(GetApp().GetTime().Now()))) + " s";
    if (BackKeyPressed(GetApp())) {
        GetApp().Quit();
    }
}

void StartScreen::StartButtonClick() {
    clickCountText->text = "Clicks: " + std::to_string(++clicks_);
    engine::PunchScale(startButton->GetObject(), {0.15f, 0.15f, 0}, 0.4f);
}

}  // namespace tallyra
