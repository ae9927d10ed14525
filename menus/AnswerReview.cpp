/*
 * Shows the quiz just played as a scrolling list, built once and then shown or hidden. Open
 * activates the panel, has Fill make one row per entry of the shared Asked list and then scrolls
 * to the top; Close only hides the panel, so the rows and any "Reported" label survive reopening.
 * Update turns keys into scroll steps while the list is the uppermost layer. Fill needs Rows and
 * RowPrefab set before the first Open.
 */
#include "menus/AnswerReview.h"

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "menus/QuestionReportPanel.h"
#include "menus/ReviewRow.h"
#include "quiz/MultiPlayerGameController.h"

namespace tallyra {

void AnswerReview::Click() {
    if (audio != nullptr && BriefCaseSound) {
        audio->PlayOneShot(BriefCaseSound);
    }
}

bool AnswerReview::IsOpen() const {
    return Panel != nullptr && Panel->ActiveInHierarchy();
}

void AnswerReview::Open() {
    if (Panel == nullptr) {
        return;
    }
    Click();
    Panel->SetActive(true);
    Fill();
    // Scrolling comes after Fill, so that the position applies to the finished list; 1 is the top.
    if (List != nullptr) {
        List->SetVerticalNormalizedPosition(1);
    }
}

void AnswerReview::Close() {
    // Tests the panel's own flag, so closing it a second time plays no sound.
    if (Panel != nullptr && Panel->ActiveSelf()) {
        Click();
        Panel->SetActive(false);
    }
}

void AnswerReview::Fill() {
    if (filled_ || Rows == nullptr || !RowPrefab) {
        return;
    }
    // Set before the rows are made and never cleared: a later Open adds no duplicates, and an
    // empty Asked list also counts as filled.
    filled_ = true;
    // A copy: the rows' report controls keep their question while the results live.
    const std::vector<AskedQuestion>& asked = GetApp().Statics<MultiPlayerGameController::Shared>().Asked;
    for (size_t i = 0; i < asked.size(); ++i) {
        const AskedQuestion& question = asked[i];
        ReviewRow& row = RowPrefab(*Rows, static_cast<int>(i) + 1);
        if (row.QuestionText != nullptr) {
            row.QuestionText->text = std::to_string(i + 1) + ". " + question.question;
        }
        if (row.ChosenText != nullptr) {
            row.ChosenText->text = question.answered ? "Your answer: " + question.chosen : "No answer";
        }
        if (row.ChosenMark != nullptr) {
            // An unanswered question still gets a sprite, but its mark is hidden on the next line,
            // so a time-out isn't shown as a wrong answer.
            row.ChosenMark->sprite = question.right ? RightMark : WrongMark;
            row.ChosenMark->GetObject().SetActive(question.answered);
        }
        if (row.RightText != nullptr) {
            row.RightText->text = "Right answer: " + question.rightAnswer;
        }
        if (row.ReportButton != nullptr) {
            // Without a report panel the button is hidden, which keeps its handler from being
            // pressed and reaching a null Report.
            row.ReportButton->GetObject().SetActive(Report != nullptr);
            engine::Button* button = row.ReportButton;
            row.ReportButton->onClick = [this, question, button] {
                Click();
                // The inner callback runs when the panel calls it, not on the press, so the button
                // stays usable until then. It holds a plain pointer, so the row must outlive the
                // report.
                Report->Show(question, [button] {
                    button->interactable = false;
                    if (engine::Text* label = button->Label()) {
                        label->text = "Reported";
                    }
                });
            };
        }
    }
    if (auto* layout = Rows->GetComponent<engine::VerticalLayoutGroup>()) {
        layout->Arrange();
    }
}

void AnswerReview::Update() {
    // The report panel lies over the list and has the keys while it is open.
    if (!IsOpen() || List == nullptr || (Report != nullptr && Report->IsOpen())) {
        return;
    }
    const engine::Input& input = GetApp().GetInput();
    const float page = List->ViewRect().height;
    // A positive step moves down the list. A page is the current height of the view, read afresh
    // in case the layout has changed.
    const std::pair<engine::Key, float> steps[] = {{engine::Key::Down, RowStep},
                                                   {engine::Key::Up, -RowStep},
                                                   {engine::Key::PageDown, page},
                                                   {engine::Key::PageUp, -page}};
    for (auto [key, step] : steps) {
        if (input.GetKeyDown(key)) {
            List->ScrollBy({0, step});
        }
    }
}

}  // namespace tallyra
