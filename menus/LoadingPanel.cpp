#include "menus/LoadingPanel.h"

#include <string>

#include "engine/App.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/ui/Text.h"
#include "menus/WholeSeconds.h"

namespace tallyra {

namespace {

// Local x units a picture moves in one frame.
constexpr float kStep = 4.3f;

// Each side holds its pictures in a band; the two bands differ. A picture outside the band steps towards
// it, and a step that overshoots the near edge is undone in the same frame.
void SlidePlayerSide(engine::Object* picture) {
    if (picture == nullptr) {
        return;
    }
    float& x = picture->transform.localPosition.x;
    if (x > 312) {
        x -= kStep;
    }
    if (x < 310) {
        x += kStep;
    }
}

void SlideOpponentSide(engine::Object* picture) {
    if (picture == nullptr) {
        return;
    }
    float& x = picture->transform.localPosition.x;
    if (x > -288) {
        x -= kStep;
    }
    if (x < -390) {
        x += kStep;
    }
}

}  // namespace

void LoadingPanel::Start() {
    SceneStartTime = GetApp().GetTime().Now();
    n = 0;
    m = 0;
}

void LoadingPanel::Update() {
    if (LoadingTime >= 15 && LoadingTime <= 20) {
        SlidePlayerSide(PlayerLoadingImage);
    }
    if (LoadingTime >= 10 && LoadingTime <= 15) {
        SlidePlayerSide(PlayerImage);
        if (LoadingTime == 10 && versusText != nullptr) {
            versusText->SetActive(true);
            // Issued anew every frame the count shows 10; a new punch restarts from the same start scale.
            engine::PunchScale(*versusText, {1, 1, 1}, 1);
        }
    }
    if (LoadingTime >= 10 && LoadingTime <= 16) {
        SlideOpponentSide(OpponentLoadingImage);
    }
    if (LoadingTime >= 1 && LoadingTime <= 5) {
        SlideOpponentSide(OpponentImage);
    }

    n = WholeSecondsSince(SceneStartTime, GetApp().GetTime().Now());
    if (n != m) {
        LoadingTime -= 1;
        m = n;
    }
    // The count shows as it is, also when the lobby sets it anew (45 alone, 5 once two are in the room),
    // not only when it steps.
    if (Timer != nullptr && Timer->text != std::to_string(LoadingTime)) {
        Timer->text = std::to_string(LoadingTime);
    }
}

}  // namespace tallyra
