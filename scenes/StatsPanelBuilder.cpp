/*
 * Builds the statistics button and high-score line on a given canvas, with a hidden full-screen
 * panel for totals, best topics and a scrolling list of recent quizzes. StatsPanel, added to the
 * same canvas, gets pointers to the parts that change; their texts start empty and the list starts
 * without rows. MakeRow is handed over as the row factory, and the buttons and the back action
 * lead to Open and Close.
 */
#include "scenes/StatsPanelBuilder.h"

#include <string>

#include "engine/App.h"
#include "engine/BuildScope.h"
#include "engine/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Overlay.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "menus/LookWearer.h"
#include "menus/StatsPanel.h"
#include "scenes/Assets.h"
#include "scenes/CategoriesBuilder.h"
#include "scenes/Theme.h"
#include "scenes/UiBuilder.h"

namespace tallyra {

namespace {

using engine::TextAnchor;
using ui::Place;

constexpr float kRowHeight = 80;
// Leaves 20 of the view's 960 units free to the right of the rows.
constexpr float kListWidth = 940;
constexpr engine::Color kRowBackdrop{1, 1, 1, 0.12f};

// Returns the row's four texts in the order date, topic, mode, score, which has to match the
// fields of Row, since the braces fill them by position. The number ends each name: row 3 gives
// StatsRow3, StatsRowDate3 and so on.
StatsPanel::Row MakeRow(engine::Object& rows, int number) {
    engine::BuildScope scope(rows.GetApp());
    const std::string n = std::to_string(number);
    // The position is the same for every row; the layout group on the parent sets them apart, 80 +
    // 8 = 88 units from one top to the next.
    engine::Object& row =
        ui::MakePanel(rows, "StatsRow" + n, Place::TopLeft(0, 0, kListWidth, kRowHeight), kRowBackdrop);
    auto cell = [&](const char* name, float left, float width, TextAnchor anchor) {
        engine::Text& text = ui::MakeText(row, std::string(name) + n, Place::TopLeft(left, 5, width, 70), "",
                                          34, theme::kLightText, anchor);
        // MakeText would stop shrinking at 34 / 2 = 17; a long topic name may go down to 14 here.
        text.bestFitMinSize = 14;
        return &text;
    };
    // The columns run 15 to 225, 235 to 675, 685 to 795 and 805 to 925: gaps of 10, and a margin
    // of 15 at either end of the 940.
    return {cell("StatsRowDate", 15, 210, TextAnchor::MiddleLeft),
            cell("StatsRowTopic", 235, 440, TextAnchor::MiddleLeft),
            cell("StatsRowMode", 685, 110, TextAnchor::MiddleCenter),
            cell("StatsRowScore", 805, 120, TextAnchor::MiddleRight)};
}

}  // namespace

StatsPanel& BuildStatsPanel(engine::Object& canvas, engine::Object& follow, engine::AudioSource* audio,
                            std::shared_ptr<engine::AudioClip> click) {
    engine::App& app = canvas.GetApp();
    const auto picture = LoadSprite(app, "images/button.png");
    auto& stats = canvas.AddComponent<StatsPanel>();
    stats.audio = audio;
    stats.BriefCaseSound = std::move(click);
    // Kept as a pointer, so the followed object has to outlive this component.
    stats.Follow = &follow;
    stats.TopicName = [](std::string_view key) { return TopicLabel(key); };

    engine::Button& open = ui::MakeButton(canvas, "yourStatsButton", Place::Centred(540, 1640, 560, 130),
                                          "Your stats", picture, 48);
    open.onClick = [&stats] { stats.Open(); };
    stats.OpenButton = &open.GetObject();
    stats.HighScoreText = &ui::MakeText(canvas, "highScoreText", Place::Centred(540, 1780, 900, 80), "", 48,
                                        theme::kNewBest, TextAnchor::MiddleCenter);

    engine::Object& panel = ui::MakePanel(canvas, "statsPanel", Place::Fill(), theme::kBackdrop);
    // The back action takes the same path as the Back button, so both ways of leaving run Close.
    panel.AddComponent<engine::Overlay>().onBack = [&stats] { stats.Close(); };
    stats.Panel = &panel;
    ui::MakeText(panel, "statsTitle", Place::Centred(540, 110, 900, 120), "Your stats", 72, theme::kLightText,
                 TextAnchor::MiddleCenter);
    stats.TotalsText = &ui::MakeText(panel, "statsTotals", Place::Centred(540, 285, 900, 170), "", 48,
                                     theme::kLightText, TextAnchor::MiddleCenter);
    ui::MakeText(panel, "statsBestTopicsTitle", Place::Centred(540, 420, 900, 80), "Best topics", 52,
                 theme::kNewBest, TextAnchor::MiddleCenter);
    stats.BestTopicsText = &ui::MakeText(panel, "statsBestTopics", Place::Centred(540, 580, 940, 220), "", 40,
                                         theme::kLightText, TextAnchor::MiddleCenter);
    // Lowers the floor from 40 / 2 = 20, so longer topic lines can still shrink into the box.
    stats.BestTopicsText->bestFitMinSize = 16;
    ui::MakeText(panel, "statsRecentTitle", Place::Centred(540, 750, 900, 80), "Last quizzes", 52,
                 theme::kNewBest, TextAnchor::MiddleCenter);

    engine::Object& view = ui::MakePanel(panel, "statsRecentView", Place::TopLeft(40, 800, 960, 880));
    // Cuts off rows scrolled past the view, which would otherwise be drawn over the heading above
    // and the Back button below.
    view.AddComponent<engine::RectMask>();
    auto& scroll = view.AddComponent<engine::ScrollRect>();
    engine::Object& rows = ui::MakePanel(view, "statsRecentRows", Place::TopLeft(0, 0, kListWidth, 0));
    rows.AddComponent<engine::VerticalLayoutGroup>().spacing = 8;
    // A child of the panel, not of the view: at 1010 it lies past the view's right edge at 1000,
    // where the mask would cut it off.
    engine::Object& bar =
        ui::MakePanel(panel, "statsRecentScrollbar", Place::TopLeft(1010, 800, 30, 880), {1, 1, 1, 0.2f});
    auto& scrollbar = bar.AddComponent<engine::Scrollbar>();
    scrollbar.handleRect = ui::MakePanel(bar, "statsRecentScrollbarHandle", Place::Fill(), {1, 1, 1, 0.8f})
                               .GetComponent<engine::RectTransform>();
    scroll.content = rows.GetComponent<engine::RectTransform>();
    scroll.verticalScrollbar = &scrollbar;
    stats.RecentList = &scroll;
    stats.RecentRows = &rows;
    stats.RowPrefab = MakeRow;

    engine::Button& back =
        ui::MakeButton(panel, "statsBackButton", Place::Centred(540, 1780, 420, 150), "Back", picture);
    back.onClick = [&stats] { stats.Close(); };
    // Hides just the panel and its children; the opening button and the high-score line sit on the
    // canvas and are not affected.
    panel.SetActive(false);
    canvas.AddComponent<LookWearer>().Buttons = {&open, &back};
    return stats;
}

}  // namespace tallyra
