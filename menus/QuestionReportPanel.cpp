/*
 * Holds one report in the making: Show stores the question and the callback, ChooseReason sets an
 * index into kReasons, and Send turns them into a report for the service. ShowChoice derives the
 * button tints and Send's availability from reason_, so a change to reason_ must be followed by a
 * call to it. The panel is closed before the callback runs.
 */
#include "menus/QuestionReportPanel.h"

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "quiz/QuizColors.h"
#include "sdk/analytics/QuestionReportService.h"

namespace tallyra {

void QuestionReportPanel::Click() {
    if (audio != nullptr && BriefCaseSound) {
        audio->PlayOneShot(BriefCaseSound);
    }
}

// A panel under an inactive parent counts as closed here, while Close looks only at the panel's
// own flag.
bool QuestionReportPanel::IsOpen() const {
    return Panel != nullptr && Panel->ActiveInHierarchy();
}

void QuestionReportPanel::Show(const AskedQuestion& question, std::function<void()> sent) {
    question_ = question;
    sent_ = std::move(sent);
    reason_ = -1;
    if (NoteField != nullptr) {
        NoteField->SetTextWithoutNotify("");
        NoteField->characterLimit = kMaxNoteCharacters;
    }
    ShowChoice();
    if (Panel != nullptr) {
        Panel->SetActive(true);
    }
}

void QuestionReportPanel::Close() {
    // The check keeps a second Close from clicking again.
    if (Panel != nullptr && Panel->ActiveSelf()) {
        Click();
        Panel->SetActive(false);
    }
}

void QuestionReportPanel::ChooseReason(size_t index) {
    // An index past the list leaves the earlier choice as it was.
    if (index >= kReasons.size()) {
        return;
    }
    Click();
    reason_ = static_cast<int>(index);
    ShowChoice();
}

// The chosen reason shows green; Send waits for a reason.
void QuestionReportPanel::ShowChoice() {
    for (size_t i = 0; i < ReasonButtons.size(); ++i) {
        if (ReasonButtons[i] != nullptr && ReasonButtons[i]->Picture() != nullptr) {
            ReasonButtons[i]->Picture()->color = static_cast<int>(i) == reason_ ? kGreen : kWhite;
        }
    }
    if (SendButton != nullptr) {
        SendButton->interactable = reason_ >= 0;
    }
}

void QuestionReportPanel::Send() {
    // Without a reason the index below would be -1, so this holds whatever state the button is in.
    if (reason_ < 0) {
        return;
    }
    auto* reports = GetApp().FindService<sdk::analytics::QuestionReportService>();
    if (reports == nullptr) {
        GetApp().GetLog().Warning("Question reports: no service to send the report to");
    } else {
        reports->Report({question_.setKey, question_.rowId, kReasons[static_cast<size_t>(reason_)].code,
                         NoteField != nullptr ? NoteField->GetText() : std::string()});
    }
    Close();
    if (sent_) {
        // Moved out and cleared before the call: the callback may call Show again, and the new
        // sent_ it sets is then not wiped afterwards.
        auto sent = std::move(sent_);
        sent_ = nullptr;
        sent();
    }
}

}  // namespace tallyra
