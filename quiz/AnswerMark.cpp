/*
 * Compares a picture's colour with the quiz's green and red every frame, then shows the matching
 * sprite or hides the mark.
 */
#include "quiz/AnswerMark.h"

#include "engine/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "quiz/QuizColors.h"

namespace tallyra {

void AnswerMark::Start() {
    Update();
}

void AnswerMark::Update() {
    if (Mark == nullptr) {
        return;
    }
    const engine::Image* picture = Picture;
    if (picture == nullptr) {
        const auto* button = GetObject().GetComponent<engine::Button>();
        picture = button != nullptr ? button->Picture() : nullptr;
    }
    std::shared_ptr<engine::Sprite> shown;
    if (picture != nullptr && picture->color == kGreen) {
        shown = RightMark;
    } else if (picture != nullptr && picture->color == kRed) {
        shown = WrongMark;
    }
    if (shown != nullptr) {
        Mark->sprite = shown;
    }
    // SetActive is called only when the state has to change. A matching colour whose sprite is
    // unset leaves `shown` null, so the mark is hidden then too.
    if (Mark->GetObject().ActiveSelf() != (shown != nullptr)) {
        Mark->GetObject().SetActive(shown != nullptr);
    }
}

}  // namespace tallyra
