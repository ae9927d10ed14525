/*
 * Builds the leaderboard as a panel that can go under a given parent, and a scene that shows this
 * panel over a background. The panel carries a LeaderboardMenu: the slider, the scrolling list and
 * the buttons call into it, and it is handed pointers to those widgets in return. The list is
 * built empty; the menu receives a row maker instead of finished rows. List rows and the player's
 * own row under the list come from the same helper, so they share one layout.
 */
#include "scenes/LeaderboardBuilder.h"

#include "engine/App.h"
#include "engine/BuildScope.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "scenes/Assets.h"
#include "scenes/Theme.h"
#include "scenes/UiBuilder.h"
#include "services/LeaderboardEntry.h"
#include "services/LeaderboardMenu.h"

namespace tallyra {

using engine::TextAnchor;
using ui::Place;

namespace {

// The parts in MakeEntry are placed by hand to suit these two sizes: a box 100 high at 25 leaves
// 25 below it, and the score ends at 720 + 200 = 920, 20 short of the right edge. Change a size
// and the parts must move too.
constexpr float kRowHeight = 150;
constexpr float kListWidth = 940;
constexpr engine::Color kGolden{1, 0.84f, 0, 1};
constexpr engine::Color kSilver{0.75f, 0.75f, 0.78f, 1};
constexpr engine::Color kBronze{0.8f, 0.5f, 0.2f, 1};
constexpr engine::Color kRowBox{0.25f, 0.22f, 0.5f, 1};
constexpr engine::Color kRowBackdrop{1, 1, 1, 0.12f};

// Counts the rows that are in use. A row marked for destruction remains a child until the frame
// ends, so it is left out; otherwise a list refilled in the same frame would go on numbering after
// the old rows instead of starting again at 1.
int ShownRows(const engine::Object& list) {
    int shown = 0;
    for (const engine::Object* row : list.Children()) {
        shown += row->ActiveSelf() && !row->DestroyRequested() ? 1 : 0;
    }
    return shown;
}

// One row, made the way the template is: rank box, picture, name and score; `n` ends each part's name.
LeaderboardEntry& MakeEntry(engine::Object& parent, const std::string& rowName, const std::string& n,
                            const ui::Place& place) {
    engine::App& app = parent.GetApp();
    // Held until the return, so the entry's colours and pointers are all set while the scope is
    // open, for rows made through MakeRow as well.
    engine::BuildScope scope(app);
    engine::Object& row = ui::MakePanel(parent, rowName, place, kRowBackdrop);
    auto& entry = row.AddComponent<LeaderboardEntry>();
    entry.golden = kGolden;
    entry.silver = kSilver;
    entry.bronze = kBronze;
    entry.userPositionBox =
        &ui::MakeImage(row, "UserPositionBox" + n, Place::TopLeft(20, 25, 100, 100), nullptr, kRowBox);
    // The rank is a child of its box and fills it, so the two stay together.
    entry.userPositionText =
        &ui::MakeText(entry.userPositionBox->GetObject(), "UserPositionText" + n, Place::Fill(), "", 48,
                      theme::kLightText, TextAnchor::MiddleCenter);
    entry.userPictureImage = &ui::MakeImage(row, "UserPicture" + n, Place::TopLeft(140, 25, 100, 100),
                                            LoadSprite(app, "images/player_default.png"));
    // Names run up to 64 characters: the name takes the row's whole height and shrinks further than most
    // texts before it wraps into three lines.
    entry.userNameText = &ui::MakeText(row, "UserNameText" + n, Place::TopLeft(260, 8, 440, 134), "Player",
                                       44, theme::kLightText, TextAnchor::MiddleLeft);
    entry.userNameText->bestFitMinSize = 16;
    // A score is one number: it shrinks to fit on one line rather than breaking across two.
    entry.userScoreText = &ui::MakeText(row, "UserScoreText" + n, Place::TopLeft(720, 25, 200, 100), "0", 48,
                                        theme::kLightText, TextAnchor::MiddleRight);
    entry.userScoreText->wrap = false;
    return entry;
}

// Appends one row, numbered from the rows in use: with three shown, the next is "LeaderboardRow4"
// and its parts end in "4". The position 0, 0 is only a start, as the list's layout group stacks
// the rows. The signature has to match the menu's _entryPrefab, which calls this.
LeaderboardEntry& MakeRow(engine::Object& list) {
    const std::string n = std::to_string(ShownRows(list) + 1);
    return MakeEntry(list, "LeaderboardRow" + n, n, Place::TopLeft(0, 0, kListWidth, kRowHeight));
}

}  // namespace

// Adds the menu component first, since the callbacks below capture it by reference, and fills in
// its pointers last, once the widgets exist. Until those final assignments the menu is not ready
// for a callback.
LeaderboardMenu& BuildLeaderboardPanel(engine::Object& parent) {
    engine::App& app = parent.GetApp();
    engine::Object& panel = ui::MakePanel(parent, "LeaderboardSceneObject", Place::Fill(), theme::kBackdrop);
    auto& menu = panel.AddComponent<LeaderboardMenu>();

    engine::Text& title = ui::MakeText(panel, "LeaderboardTitle", Place::Centred(540, 110, 900, 120),
                                       "Leaderboard", 80, theme::kLightText, TextAnchor::MiddleCenter);

    // The filter: friends on the left (0), global on the right (1), global at first.
    ui::MakeText(panel, "LeaderboardFriendsLabel", Place::Centred(200, 250, 240, 70), "Friends", 40,
                 theme::kLightText, TextAnchor::MiddleCenter);
    ui::MakeText(panel, "LeaderboardGlobalLabel", Place::Centred(880, 250, 240, 70), "Global", 40,
                 theme::kLightText, TextAnchor::MiddleCenter);
    engine::Slider& slider = ui::MakeSlider(panel, "LeaderboardFilter", Place::Centred(540, 250, 320, 60), 80,
                                            {1, 1, 1, 0.3f}, {1, 1, 1, 0});
    slider.minValue = 0;
    slider.maxValue = 1;
    // With the range 0 to 1, whole numbers turn the slider into a two-way switch with nothing in
    // between.
    slider.wholeNumbers = true;
    // Sets the starting side without a notification, as the menu does not have its slider or list
    // yet.
    slider.SetValueWithoutNotify(1);
    slider.onValueChanged = [&menu](float) { menu.OnFilterChanged(); };

    // The list.
    engine::Object& view = ui::MakePanel(panel, "LeaderboardScrollView", Place::TopLeft(40, 330, 960, 1150));
    // Cuts the rows off at the view's edges. A row takes 150 plus 10 of spacing, so seven whole
    // rows (1110) fit into the height of 1150, while ten need 1590 and have to scroll.
    view.AddComponent<engine::RectMask>();
    auto& scroll = view.AddComponent<engine::ScrollRect>();
    engine::Object& list = ui::MakePanel(view, "LeaderboardEntries", Place::TopLeft(0, 0, kListWidth, 0));
    auto& layout = list.AddComponent<engine::VerticalLayoutGroup>();
    layout.spacing = 10;
    // A child of the panel and not of the view, because the view ends at 40 + 960 = 1000 and its
    // mask would cut off a bar that starts at 1010.
    engine::Object& bar =
        ui::MakePanel(panel, "LeaderboardScrollbar", Place::TopLeft(1010, 330, 30, 1150), {1, 1, 1, 0.2f});
    auto& scrollbar = bar.AddComponent<engine::Scrollbar>();
    scrollbar.handleRect = ui::MakePanel(bar, "LeaderboardScrollbarHandle", Place::Fill(), {1, 1, 1, 0.8f})
                               .GetComponent<engine::RectTransform>();
    scroll.content = list.GetComponent<engine::RectTransform>();
    scroll.verticalScrollbar = &scrollbar;
    // The scrollbar follows the list, so every move of the list is a change of the scrollbar's value.
    scroll.onValueChanged = [&menu](engine::Vec2) { menu.OnScrollbarValueChanged(); };

    // The player's own rank, under the list.
    LeaderboardEntry& own =
        MakeEntry(panel, "OwnRankRow", "Own", Place::TopLeft(40, 1500, kListWidth, kRowHeight));
    // Hidden at first, because it still shows the placeholder name "Player" and score "0". Its
    // parts end in "Own", which keeps their names apart from those of the numbered rows.
    own.GetObject().SetActive(false);

    // Back, the daily quiz's board and share, in one row.
    engine::Button& back = ui::MakeButton(panel, "leaderboardBackButton", Place::Centred(200, 1780, 310, 150),
                                          "Back", LoadSprite(app, "images/button.png"));
    back.onClick = [&menu] { menu.Back(); };
    engine::Button& daily =
        ui::MakeButton(panel, "leaderboardDailyButton", Place::Centred(540, 1780, 310, 150), "Daily",
                       LoadSprite(app, "images/button.png"));
    daily.onClick = [&menu] { menu.OnDailyClicked(); };
    engine::Button& share =
        ui::MakeButton(panel, "leaderboardShareButton", Place::Centred(880, 1780, 310, 150), "Share",
                       LoadSprite(app, "images/button.png"));
    share.onClick = [&menu] { menu.Share(); };

    menu._scrollRect = &scroll;
    menu._filterSlider = &slider;
    menu._leaderboardEntryParent = &list;
    menu._leaderboardScrollbar = &scrollbar;
    // The menu gets a function here, not a template object, so each call builds a new row under
    // the list it is given.
    menu._entryPrefab = MakeRow;
    menu._ownRankEntry = &own;
    menu._titleText = &title;
    menu._dailyButton = &daily;
    menu._maxResultsCount = 10;
    return menu;
}

void BuildLeaderboardScene(engine::Scene& scene) {
    engine::Object& canvas = ui::MakeCanvas(scene, "Canvas_Leaderboard");
    ui::MakeImage(canvas, "Background", Place::Fill(), LoadSprite(scene.GetApp(), "images/background.png"))
        .preserveAspect = false;
    // The returned menu can be ignored here, since the panel comes back fully wired.
    BuildLeaderboardPanel(canvas);
}

}  // namespace tallyra
