/*
 * Builds the results screen. The title and the two counts have fixed places, while everything
 * under them is a row of one column that a vertical layout stacks in the order the rows are made.
 * The controller is added to the root early, so that each part can be assigned to its fields, and
 * each click bound to its methods, as soon as the part exists. The order matters at the end: the
 * column is arranged once its rows are there, the sound is set up before the answer review that is
 * given it, and the review layer comes last.
 */
#include "scenes/ResultBuilder.h"

#include <array>
#include <string>

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "menus/AnswerReview.h"
#include "menus/GameControllerResult.h"
#include "menus/LookWearer.h"
#include "menus/ProgressKeeper.h"
#include "menus/SoundVolumeFollower.h"
#include "scenes/AnswerReviewBuilder.h"
#include "scenes/Assets.h"
#include "scenes/ScreenParts.h"
#include "scenes/Theme.h"
#include "scenes/UiBuilder.h"

namespace tallyra {

namespace {

using engine::TextAnchor;
using ui::Place;

// Under the counts, one column holds what the outcome shows, top down and with no gap where something is
// hidden: the duel's verdict, the shown slots, the score lines, the buttons in rows of two and the rate
// button.
constexpr float kColumnTop = 320;
// Centred on 540, the column runs from 90 to 990. The button grid works out its gap from this
// width too.
constexpr float kColumnWidth = 900;
constexpr float kColumnSpacing = 20;
// Holds the 150 high portrait with 10 free above and below.
constexpr float kSlotHeight = 170;

// Pointers to one ranked slot. The rank text is a child of the background; the picture, name and
// score are children of the container and drawn over the background, which is made before them.
struct SlotParts {
    engine::Object* container;
    engine::Image* background;
    engine::Text* rank;
    engine::Image* picture;
    engine::Text* name;
    engine::Text* score;
};

// The number goes into the object names and the rank: 2 gives "Position2", "Player2Background" and
// "#2". The container's place matters only for its size, since the column's layout positions the
// rows.
SlotParts MakeSlot(engine::Object& column, int number, const std::shared_ptr<engine::Sprite>& background,
                   const std::shared_ptr<engine::Sprite>& portrait) {
    const std::string n = std::to_string(number);
    engine::Object& container =
        ui::MakePanel(column, "Position" + n, Place::TopLeft(0, 0, kColumnWidth, kSlotHeight));
    engine::Image& back = ui::MakeImage(container, "Player" + n + "Background", Place::Fill(), background);
    back.preserveAspect = false;
    // From left to right the slot holds the rank at 20 to 120, the portrait at 140 to 290 and the
    // texts at 320 to 880. The rank is centred at 35 + 50 = 85, half the slot's height.
    engine::Text& rank =
        ui::MakeText(back.GetObject(), "Player" + n + "BackgroundText", Place::TopLeft(20, 35, 100, 100),
                     "#" + n, 64, theme::kButtonText, TextAnchor::MiddleCenter);
    engine::Image& picture =
        ui::MakeImage(container, "Position" + n + "Image", Place::TopLeft(140, 10, 150, 150), portrait);
    engine::Text& name =
        ui::MakeText(container, "Position" + n + "NameText", Place::TopLeft(320, 18, 560, 70), "", 48,
                     theme::kButtonText, TextAnchor::MiddleLeft);
    // The name takes 18 to 88 and the score 92 to 152, so the two lines stay apart inside the 170.
    engine::Text& score =
        ui::MakeText(container, "Position" + n + "ScoreText", Place::TopLeft(320, 92, 560, 60), "", 40,
                     theme::kButtonText, TextAnchor::MiddleLeft);
    return {&container, &back, &rank, &picture, &name, &score};
}

// A button named `name`, whose picture and label (renamed "<themedName>Text") are one themed pair.
engine::Button& MakeThemedButton(engine::Object& root, const std::string& name, const std::string& themedName,
                                 const Place& place, const std::string& label,
                                 std::shared_ptr<engine::Sprite> picture, engine::Image*& themedPicture,
                                 engine::Text*& themedLabel) {
    engine::Button& button =
        ui::MakeButton(root, name, place, label, std::move(picture), 48, theme::kButtonText);
    // Both are references to pointers, so a caller passes the controller's fields directly and
    // this call fills them.
    themedPicture = button.Picture();
    themedLabel = button.Label();
    // The label takes its name from themedName, which may differ from the button's own name:
    // "TryAgainButton" gets a label called "tryAgainButtonText".
    themedLabel->GetObject().SetName(themedName + "Text");
    return button;
}

}  // namespace

void BuildResult(engine::Scene& scene) {
    engine::App& app = scene.GetApp();
    MakeMenuCamera(scene);
    MakeBackgroundMusic(scene);
    engine::Object& root = ui::MakeCanvas(scene, "ResultCanvas");
    ui::MakeImage(root, "Background", Place::Fill(), LoadSprite(app, "images/background.png"))
        .preserveAspect = false;
    // Its fields are filled step by step from here on, and they are complete only when this
    // function returns.
    auto& controller = root.AddComponent<GameControllerResult>();

    engine::Image& title = ui::MakeImage(root, "titleButton", Place::Centred(540, 120, 860, 170),
                                         LoadSprite(app, "images/title_button.png"));
    title.preserveAspect = false;
    controller.titleButton = &title;
    controller.titleButtonText = &ui::MakeText(title.GetObject(), "titleButtonText", Place::Fill(20),
                                               "Results", 72, theme::kButtonText, TextAnchor::MiddleCenter);
    // The counts span 50 to 530 and 550 to 1030, mirrored around the middle at 540.
    controller.CorrectText = &ui::MakeText(root, "CorrectText", Place::Centred(290, 260, 480, 70), "", 48,
                                           theme::kRightText, TextAnchor::MiddleCenter);
    controller.IncorrectText = &ui::MakeText(root, "IncorrectText", Place::Centred(790, 260, 480, 70), "", 48,
                                             theme::kWrongText, TextAnchor::MiddleCenter);
    engine::Object& column =
        ui::MakePanel(root, "ResultColumn", Place::Centred(540, kColumnTop, kColumnWidth, 0));
    // With the pivot on the top edge, the column keeps its top at 320 whatever height it takes. A
    // central pivot would let half of any growth run upwards over the counts, which end at 295.
    // The column is made with height 0, so its centre and its top are the same at this point.
    column.GetComponent<engine::RectTransform>()->pivot = {0.5f, 1};
    // The rows follow the order of the calls that make them, so moving one of those calls moves
    // its row on the screen.
    auto& rows = column.AddComponent<engine::VerticalLayoutGroup>();
    rows.spacing = kColumnSpacing;
    controller.WinOrLostText = &ui::MakeText(column, "WinOrLostText", Place::TopLeft(0, 0, kColumnWidth, 90),
                                             "", 80, theme::kLightText, TextAnchor::MiddleCenter);

    // Every slot starts with the player's own portrait: a local player who is not logged in keeps it.
    const auto background = LoadSprite(app, "images/button.png");
    const auto portrait = LoadSprite(app, "images/player_default.png");
    // Starts with null pointers, which the loop replaces before anything reads them. Index i holds
    // slot i + 1.
    std::array<SlotParts, 4> slots{};
    for (int i = 0; i < 4; ++i) {
        slots[i] = MakeSlot(column, i + 1, background, portrait);
    }
    controller.Position1Container = slots[0].container;
    controller.Position2Container = slots[1].container;
    controller.Position3Container = slots[2].container;
    controller.Position4Container = slots[3].container;
    controller.Position1NameText = slots[0].name;
    controller.Position2NameText = slots[1].name;
    controller.Position3NameText = slots[2].name;
    controller.Position4NameText = slots[3].name;
    controller.Position1ScoreText = slots[0].score;
    controller.Position2ScoreText = slots[1].score;
    controller.Position3ScoreText = slots[2].score;
    controller.Position4ScoreText = slots[3].score;
    controller.Position1Image = slots[0].picture;
    controller.Position2Image = slots[1].picture;
    controller.Position3Image = slots[2].picture;
    controller.Position4Image = slots[3].picture;
    // Position and Player fields of the same number belong to the same slot: slots[1] feeds
    // Position2Image and Player2Background alike. Mixing the indexes would show one player's name
    // on another's row.
    controller.Player1Background = slots[0].background;
    controller.Player2Background = slots[1].background;
    controller.Player3Background = slots[2].background;
    controller.Player4Background = slots[3].background;
    controller.Player1BackgroundText = slots[0].rank;
    controller.Player2BackgroundText = slots[1].rank;
    controller.Player3BackgroundText = slots[2].rank;
    controller.Player4BackgroundText = slots[3].rank;
    controller.genericOpponentPicture = LoadSprite(app, "images/opponents/generic.png");

    controller.ScoreTextPlayer1 =
        &ui::MakeText(column, "ScoreTextPlayer1", Place::TopLeft(0, 0, kColumnWidth, 60), "", 40,
                      theme::kLightText, TextAnchor::MiddleCenter);
    controller.ScoreTextPlayer2 =
        &ui::MakeText(column, "ScoreTextPlayer2", Place::TopLeft(0, 0, kColumnWidth, 60), "", 40,
                      theme::kLightText, TextAnchor::MiddleCenter);

    // The quiz goes into the player's progress; beating the topic's best says so above the buttons.
    engine::Text& newBest = ui::MakeText(column, "NewBestText", Place::TopLeft(0, 0, kColumnWidth, 80),
                                         "New best!", 56, theme::kNewBest, TextAnchor::MiddleCenter);
    // Hidden from the start, so the row takes no room unless ProgressKeeper, which gets the object
    // itself, shows it.
    newBest.GetObject().SetActive(false);
    root.AddComponent<ProgressKeeper>().NewBest = &newBest.GetObject();

    // The ways on, in rows of two centred across the screen: the outcome hides some of them (one of the two
    // main-menu buttons always), and the others close up.
    engine::Object& buttons = ui::MakePanel(column, "ResultButtons", Place::TopLeft(0, 0, kColumnWidth, 0));
    auto& grid = buttons.AddComponent<engine::GridLayoutGroup>();
    grid.cellSize = {440, 130};
    // The gap is what two cells leave of the column: 900 - 880 = 20, so a full row spans the
    // column exactly. The 440 also stands in the cell size above and in kCell below, and all three
    // have to change together.
    grid.spacing = {kColumnWidth - 2 * 440, 20};
    // Gives the buttons their size; the grid decides where each one goes.
    const Place kCell = Place::TopLeft(0, 0, 440, 130);
    const auto picture = LoadSprite(app, "images/button.png");
    // The grid fills in the order the buttons are made. With one main-menu button hidden, five
    // remain: try again and change topic, then main menu and review answers, then share alone in
    // the third row.
    engine::Button& tryAgain =
        MakeThemedButton(buttons, "TryAgainButton", "tryAgainButton", kCell, "Try again", picture,
                         controller.tryAgainButton, controller.tryAgainButtonText);
    tryAgain.onClick = [&controller] { controller.TryAgainClick(); };
    // TryAgainButton is the object, while tryAgainButton, filled by the call above, is its
    // picture. The names differ only in their first letter, as they do for the two main-menu
    // buttons and the rate button.
    controller.TryAgainButton = &tryAgain.GetObject();

    engine::Button& changeTopic =
        MakeThemedButton(buttons, "changeTopicButton", "changeTopicButton", kCell, "Change topic", picture,
                         controller.changeTopicButton, controller.changeTopicButtonText);
    // For this button and the share button the controller gets the picture and the label but not
    // the object.
    changeTopic.onClick = [&controller] { controller.TryAnotherQuizzesButtonClick(); };

    engine::Button& offlineMenu =
        MakeThemedButton(buttons, "OfflineMainMenuButton", "offlineMainMenuButton", kCell, "Main menu",
                         picture, controller.offlineMainMenuButton, controller.offlineMainMenuButtonText);
    // Both main-menu buttons carry the same label and differ in the method they call, so the
    // handlers must not be swapped.
    offlineMenu.onClick = [&controller] { controller.OfflineMainMenuClick(); };
    controller.OfflineMainMenuButton = &offlineMenu.GetObject();

    engine::Button& onlineMenu =
        MakeThemedButton(buttons, "OnlineMainMenuButton", "onlineMainMenuButton", kCell, "Main menu", picture,
                         controller.onlineMainMenuButton, controller.onlineMainMenuButtonText);
    onlineMenu.onClick = [&controller] { controller.OnlineMainMenuClick(); };
    controller.OnlineMainMenuButton = &onlineMenu.GetObject();

    // Made without the themed helper because no controller fields are passed for it; LookWearer is
    // given it at the end instead. Its click is also bound there, since the review it opens does
    // not exist yet.
    engine::Button& reviewButton = ui::MakeButton(buttons, "ReviewAnswersButton", kCell, "Review answers",
                                                  picture, 40, theme::kButtonText);

    engine::Button& share = MakeThemedButton(buttons, "shareButton", "shareButton", kCell, "Share", picture,
                                             controller.shareButton, controller.shareButtonText);
    share.onClick = [&controller] { controller.FacebookShareButtonClicked(); };

    // A row as wide as the column, so that the layout can place the row while the 200 by 200
    // button stays in its middle at 450.
    engine::Object& rateRow = ui::MakePanel(column, "RateUsRow", Place::TopLeft(0, 0, kColumnWidth, 200));
    engine::Button& rate = MakeThemedButton(
        rateRow, "RateUsButton", "rateUsButton", Place::Centred(450, 100, 200, 200), "",
        LoadSprite(app, "images/rate_button.png"), controller.rateUsButton, controller.rateUsButtonText);
    rate.onClick = [&controller] { controller.RateUsButtonClicked(); };
    controller.RateUsButton = &rate.GetObject();

    // Placed from the start; the column closes up around what the outcome hides on the first frame.
    rows.Arrange();

    // The one sound source of this screen, shared by the controller, the volume follower and the
    // answer review. It and the click sound below must be set before BuildAnswerReview, which
    // takes both as arguments.
    controller.audio = &root.AddComponent<engine::AudioSource>();
    root.AddComponent<SoundVolumeFollower>().source = controller.audio;
    controller.BriefCaseSound = LoadClip(app, "sounds/click.wav");

    // The quiz's questions and answers, in a layer over the results (made last, so it is drawn on top).
    AnswerReview& review = BuildAnswerReview(root, controller.audio, controller.BriefCaseSound);
    // The review belongs to the scene's objects and not to this function, so the reference stays
    // valid in the handler after the return.
    reviewButton.onClick = [&review] { review.Open(); };
    root.AddComponent<LookWearer>().Buttons = {&reviewButton};
}

}  // namespace tallyra
