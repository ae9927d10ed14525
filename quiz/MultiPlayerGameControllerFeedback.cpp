// The answer feedback of the quiz: the one-second advance, the correct-answer reveal, the picture flashes
// and the scroll reset.
#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Tween.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "menus/UiSetters.h"
#include "quiz/MultiPlayerGameController.h"
#include "quiz/QuizColors.h"

namespace tallyra {

// Buttons missing from the canvas are skipped. Only the interactable state changes here;
// OptionClickFlag is a separate gate that callers set themselves.
void MultiPlayerGameController::SetButtonsInteractable(bool interactable) {
    for (engine::Button* button : Buttons()) {
        if (button != nullptr) {
            button->interactable = interactable;
        }
    }
}

void MultiPlayerGameController::SetButtonsWhite() {
    for (engine::Button* button : Buttons()) {
        SetPictureColor(button, kWhite);
    }
}

// Starts at most one advance per value of counter. If two events end question 4, the first records
// 4 and starts the wait, and the second finds 4 already recorded and returns, so no question is
// passed over.
void MultiPlayerGameController::StartAdvance() {
    if (advanceStartedAt_ == counter) {
        return;
    }
    advanceStartedAt_ = counter;
    StartSequence(SelectionDelayMultiPlayerOffline());
}

// The next question is brought in before the colours are cleared and answering is opened again, so
// a click accepted after this step applies to the new question.
engine::Sequence MultiPlayerGameController::AdvanceEnd() {
    ChangeQuestion();
    SetButtonsWhite();
    OptionClickFlag = true;
    SetButtonsInteractable(true);
    co_return;
}

// The advance family: each stops the option buttons at once (after its own first step), waits one second and
// brings the next question.
engine::Sequence MultiPlayerGameController::AdvanceAfterOneSecond(bool sendScore, bool revealCorrect) {
    // The score goes out before the wait, so the other device can receive it while the answer is
    // still shown.
    if (sendScore && Online()) {
        SendScoreToOthers();
    }
    SetButtonsInteractable(false);
    if (revealCorrect) {
        // The green stays for the whole wait; SetButtonsWhite in AdvanceEnd clears it.
        ShowCorrectOptionsGreen();
    }
    co_await engine::WaitSeconds{kAnswerShownSeconds};
    co_await AdvanceEnd();
}

engine::Sequence MultiPlayerGameController::SelectionDelayMultiPlayerOffline() {
    co_await AdvanceAfterOneSecond(true, false);
}

engine::Sequence MultiPlayerGameController::SelectionDelayMultiPlayer() {
    co_await AdvanceAfterOneSecond(true, false);
}

engine::Sequence MultiPlayerGameController::SelectionDelay() {
    co_await AdvanceAfterOneSecond(false, true);
}

engine::Sequence MultiPlayerGameController::SelectionDelayMultiPlayerLoadingTime() {
    co_await AdvanceAfterOneSecond(false, false);
}

// Every button whose option carries the correct text, several if they share it.
void MultiPlayerGameController::ShowCorrectOptionsGreen() {
    // Texts and buttons are paired by index, so this list must keep the order of Buttons() and be
    // at least as long.
    const engine::Text* options[] = {OptionA, OptionB, OptionC, OptionD};
    const auto buttons = Buttons();
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (options[i] != nullptr && options[i]->text == CorrectAnswer) {
            SetPictureColor(buttons[i], kGreen);
        }
    }
}

// Reveals the answer without advancing: the question and the buttons' interactable state stay as
// they are.
engine::Sequence MultiPlayerGameController::SelectionColorsGreen() {
    ShowCorrectOptionsGreen();
    co_await engine::WaitSeconds{kAnswerShownSeconds};
    SetButtonsWhite();
}

// The name picks the picture by exact match, and any other name leaves it null. A colour other
// than Green or Red applies no tint, but the delayed return to white still starts.
void MultiPlayerGameController::OfflineChangeColor(const std::string& name, const std::string& color) {
    engine::Image* picture = name == "Player" ? PlayerImage
                             : name == "Bot2" ? Bot2Image
                             : name == "Bot3" ? Bot3Image
                             : name == "Bot4" ? Bot4Image
                                              : nullptr;
    if (color == "Green") {
        SetTint(picture, kGreen);
    } else if (color == "Red") {
        SetTint(picture, kRed);
    }
    StartSequence(ColorChangerDelay());
}

// Whitens all four pictures whichever one was tinted, so it needs no name.
engine::Sequence MultiPlayerGameController::ColorChangerDelay() {
    co_await engine::WaitSeconds{kAnswerShownSeconds};
    for (engine::Image* picture : {PlayerImage, Bot2Image, Bot3Image, Bot4Image}) {
        SetTint(picture, kWhite);
    }
}

void MultiPlayerGameController::PictureShaker(const std::string& color) {
    if (Bot2Image != nullptr) {
        engine::PunchScale(Bot2Image->GetObject(), kAnswerPunch, kPunchSeconds);
    }
    GetApp().GetLog().Info("Picture Shaker Called");
    // Set before the sequence starts, because PictureColorChanger takes its tint from this field.
    pictureColor = color;
    StartSequence(PictureColorChanger());
}

engine::Sequence MultiPlayerGameController::PictureColorChanger() {
    // Anything but Red shows as green. The field is read before the wait, so changing it later
    // does not alter this tint.
    SetTint(Bot2Image, pictureColor == "Red" ? kRed : kGreen);
    co_await engine::WaitSeconds{kAnswerShownSeconds};
    SetTint(Bot2Image, kWhite);
    pictureColor = "White";
}

engine::Sequence MultiPlayerGameController::ScrollbarAdjustment() {
    // The value is set only once the frame has ended, so it overrides scroll changes made earlier
    // in that frame.
    co_await engine::WaitEndOfFrame{};
    if (ScrollingAdjuster != nullptr) {
        ScrollingAdjuster->SetValue(1);
    }
}

}  // namespace tallyra
