/*
 * Builds two panels on the canvas, the list of answers and the form for reporting a question, and
 * wires their controls to the AnswerReview and QuestionReportPanel components. BuildAnswerReview
 * makes the scrolling frame but no rows: it hands MakeRow to the review as a factory, along with
 * the distance from one row to the next. The report panel is added after the review panel and is
 * reached through the review's Report pointer. One LookWearer on the canvas collects the fixed
 * buttons of both panels, so it has to exist before BuildReportPanel runs.
 */
#include "scenes/AnswerReviewBuilder.h"

#include <string>

#include "engine/App.h"
#include "engine/BuildScope.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Overlay.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "menus/AnswerReview.h"
#include "menus/LookWearer.h"
#include "menus/QuestionReportPanel.h"
#include "menus/ReviewRow.h"
#include "scenes/Assets.h"
#include "scenes/Theme.h"
#include "scenes/UiBuilder.h"

namespace tallyra {

namespace {

using engine::TextAnchor;
using ui::Place;

// MakeRow's positions depend on this height: the lowest text starts at 260 and is 90 high, so it
// ends at 350 and leaves 10 units free at the bottom of the row.
constexpr float kRowHeight = 360;
constexpr float kRowSpacing = 10;
// Narrower than the 960 units of the scroll view, which leaves a strip of 20 to the right of the
// rows. The scrollbar stands outside the view, which ends at 40 + 960 = 1000, and begins at 1010.
constexpr float kListWidth = 940;
constexpr engine::Color kRowBackdrop{1, 1, 1, 0.12f};

// Builds one row with its ReviewRow fields set, but with empty texts and no mark; they are to be
// filled in after it returns. The number goes only into the object names, such as ReviewRow3 and
// ReviewChosen3. The place is 0, 0 whatever the number, because the layout group on the parent
// stacks the rows.
ReviewRow& MakeRow(engine::Object& rows, int number) {
    engine::App& app = rows.GetApp();
    engine::BuildScope scope(app);
    const std::string n = std::to_string(number);
    engine::Object& object =
        ui::MakePanel(rows, "ReviewRow" + n, Place::TopLeft(0, 0, kListWidth, kRowHeight), kRowBackdrop);
    auto& row = object.AddComponent<ReviewRow>();
    // Questions run long: the text takes the row's top and shrinks further than most before it wraps.
    row.QuestionText = &ui::MakeText(object, "ReviewQuestion" + n, Place::TopLeft(20, 10, 900, 150), "", 40,
                                     theme::kLightText, TextAnchor::MiddleLeft);
    row.QuestionText->bestFitMinSize = 14;
    // The mark, the chosen answer and the report button share one band of the row: they span 20 to
    // 90, 100 to 690 and 710 to 920, so widening one means moving its neighbour. The picture is
    // null because right or wrong is not known yet.
    row.ChosenMark = &ui::MakeImage(object, "ReviewMark" + n, Place::TopLeft(20, 175, 70, 70), nullptr);
    row.ChosenText = &ui::MakeText(object, "ReviewChosen" + n, Place::TopLeft(100, 170, 590, 80), "", 36,
                                   theme::kLightText, TextAnchor::MiddleLeft);
    row.ChosenText->bestFitMinSize = 14;
    row.RightText = &ui::MakeText(object, "ReviewRight" + n, Place::TopLeft(20, 260, 900, 90), "", 36,
                                  theme::kRightText, TextAnchor::MiddleLeft);
    row.RightText->bestFitMinSize = 14;
    // The button leaves here without an onClick, since nothing in this function knows which
    // question the row will show.
    row.ReportButton = &ui::MakeButton(object, "ReviewReportButton" + n, Place::TopLeft(710, 170, 210, 80),
                                       "Report", LoadSprite(app, "images/button.png"), 32);
    row.ReportButton->Label()->wrap = false;
    return row;
}

// Builds the report form and returns its component with the panel switched off. The reason, cancel
// and send buttons are appended to the caller's LookWearer, so the form needs none of its own.
QuestionReportPanel& BuildReportPanel(engine::Object& canvas, engine::AudioSource* audio,
                                      const std::shared_ptr<engine::AudioClip>& click, LookWearer& look) {
    engine::App& app = canvas.GetApp();
    const auto picture = LoadSprite(app, "images/button.png");
    engine::Object& panel = ui::MakePanel(canvas, "QuestionReportPanel", Place::Fill(), theme::kBackdrop);
    auto& report = panel.AddComponent<QuestionReportPanel>();
    // Going back ends in the same Close as the Cancel button. The overlay sits on the same object
    // as the component it captures by reference.
    panel.AddComponent<engine::Overlay>().onBack = [&report] { report.Close(); };
    report.Panel = &panel;
    report.audio = audio;
    report.BriefCaseSound = click;

    ui::MakeText(panel, "QuestionReportTitle", Place::Centred(540, 150, 900, 120), "What is wrong?", 72,
                 theme::kLightText, TextAnchor::MiddleCenter);
    // The buttons are 130 high and 160 apart, which leaves gaps of 30. The space holds five: index
    // 4 is centred at 340 + 4 * 160 = 980 and ends at 1045, above the note label that begins at
    // 1125, while a sixth would reach down to 1205 and overlap it.
    for (size_t i = 0; i < QuestionReportPanel::kReasons.size(); ++i) {
        engine::Button& reason =
            ui::MakeButton(panel, std::string("ReportReason_") + QuestionReportPanel::kReasons[i].code,
                           Place::Centred(540, 340 + static_cast<float>(i) * 160, 900, 130),
                           QuestionReportPanel::kReasons[i].label, picture, 44);
        // The index is captured by value, so each button keeps its own; a reference to the loop
        // variable would dangle once the loop ends. The same index ties the button to its entry in
        // kReasons.
        reason.onClick = [&report, i] { report.ChooseReason(i); };
        look.Buttons.push_back(&reason);
        report.ReasonButtons[i] = &reason;
    }
    ui::MakeText(panel, "ReportNoteLabel", Place::Centred(540, 1160, 900, 70),
                 "A note of your own (optional)", 40, theme::kLightText, TextAnchor::MiddleCenter);
    engine::Object& fieldObject =
        ui::MakePanel(panel, "ReportNoteField", Place::Centred(540, 1290, 900, 150), {1, 1, 1, 1}, picture);
    auto& field = fieldObject.AddComponent<engine::InputField>();
    // The limit is taken from the panel class, so the field and the code that handles the note
    // share one figure.
    field.characterLimit = QuestionReportPanel::kMaxNoteCharacters;
    field.textComponent = &ui::MakeText(fieldObject, "ReportNoteFieldText", Place::Fill(24), "", 36,
                                        theme::kButtonText, TextAnchor::MiddleLeft);
    field.textComponent->bestFitMinSize = 14;
    // Same inset, size and anchor as the text component, so the hint stands where the typed note
    // will begin.
    field.placeholder = &ui::MakeText(fieldObject, "ReportNoteFieldPlaceholder", Place::Fill(24),
                                      "What should it say?", 36, {1, 1, 1, 0.6f}, TextAnchor::MiddleLeft);
    report.NoteField = &field;

    engine::Button& cancel =
        ui::MakeButton(panel, "ReportCancelButton", Place::Centred(290, 1780, 420, 150), "Cancel", picture);
    cancel.onClick = [&report] { report.Close(); };
    engine::Button& send =
        ui::MakeButton(panel, "ReportSendButton", Place::Centred(790, 1780, 420, 150), "Send", picture);
    send.onClick = [&report] { report.Send(); };
    report.SendButton = &send;
    look.Buttons.push_back(&cancel);
    look.Buttons.push_back(&send);
    panel.SetActive(false);
    return report;
}

}  // namespace

// The audio source is kept as a plain pointer by both panels, so it must outlive them; the clip is
// shared.
AnswerReview& BuildAnswerReview(engine::Object& canvas, engine::AudioSource* audio,
                                std::shared_ptr<engine::AudioClip> click) {
    engine::App& app = canvas.GetApp();
    engine::Object& panel = ui::MakePanel(canvas, "AnswerReviewPanel", Place::Fill(), theme::kBackdrop);
    auto& review = panel.AddComponent<AnswerReview>();
    panel.AddComponent<engine::Overlay>().onBack = [&review] { review.Close(); };
    review.Panel = &panel;
    review.audio = audio;
    review.BriefCaseSound = click;

    ui::MakeText(panel, "AnswerReviewTitle", Place::Centred(540, 110, 900, 120), "Your answers", 72,
                 theme::kLightText, TextAnchor::MiddleCenter);
    engine::Object& view = ui::MakePanel(panel, "ReviewScrollView", Place::TopLeft(40, 200, 960, 1460));
    view.AddComponent<engine::RectMask>();
    auto& scroll = view.AddComponent<engine::ScrollRect>();
    // The height starts at 0 because no row exists yet; rows come later through RowPrefab and are
    // stacked by the layout group.
    engine::Object& rows = ui::MakePanel(view, "ReviewRows", Place::TopLeft(0, 0, kListWidth, 0));
    rows.AddComponent<engine::VerticalLayoutGroup>().spacing = kRowSpacing;
    engine::Object& bar =
        ui::MakePanel(panel, "ReviewScrollbar", Place::TopLeft(1010, 200, 30, 1460), {1, 1, 1, 0.2f});
    auto& scrollbar = bar.AddComponent<engine::Scrollbar>();
    scrollbar.handleRect = ui::MakePanel(bar, "ReviewScrollbarHandle", Place::Fill(), {1, 1, 1, 0.8f})
                               .GetComponent<engine::RectTransform>();
    scroll.content = rows.GetComponent<engine::RectTransform>();
    scroll.verticalScrollbar = &scrollbar;
    review.List = &scroll;
    review.Rows = &rows;
    review.RowPrefab = MakeRow;
    // Must agree with what the layout group does with MakeRow's panels: 360 + 10 = 370, so row 2,
    // counted from 0, starts at 740.
    review.RowStep = kRowHeight + kRowSpacing;
    review.RightMark = LoadSprite(app, "images/tick.png");
    review.WrongMark = LoadSprite(app, "images/cross.png");

    engine::Button& back = ui::MakeButton(panel, "ReviewBackButton", Place::Centred(540, 1780, 420, 150),
                                          "Back", LoadSprite(app, "images/button.png"));
    back.onClick = [&review] { review.Close(); };
    panel.SetActive(false);

    // The screen's own buttons wear the account manager's look; so do these.
    auto& look = canvas.AddComponent<LookWearer>();
    // The back button goes in first; BuildReportPanel then appends its own to the same list.
    look.Buttons.push_back(&back);
    review.Report = &BuildReportPanel(canvas, audio, click, look);
    return review;
}

}  // namespace tallyra
