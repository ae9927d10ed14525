/*
 * Builds the quiz screen and its set-up overlay as trees of UI objects. Small helpers make the
 * repeated parts (a score panel, a portrait, an answer mark) and return plain pointers to their
 * pieces. BuildQuizCanvas lays the screen out from top to bottom, then adds the controller to the
 * root and assigns those pointers to its fields. A click runs from a button's onClick into the
 * controller, and the keyboard shortcuts are given the same four buttons. The components refer to
 * the objects without owning them, so a part must live as long as the components that point to it.
 */
#include "scenes/QuizCanvasBuilder.h"

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "menus/LoadingRotator.h"
#include "quiz/AnswerMark.h"
#include "quiz/MultiPlayerGameController.h"
#include "quiz/PortraitFollower.h"
#include "quiz/QuizKeyboardShortcuts.h"
#include "quiz/WorkingCopy.h"
#include "scenes/Assets.h"
#include "scenes/Theme.h"
#include "scenes/UiBuilder.h"

namespace tallyra {

using engine::TextAnchor;
using ui::Place;

namespace {

// Pointers to one player's score panel. Both texts are children of the background, which is a
// child of the panel, so switching the panel off takes the whole group with it.
struct ScorePanel {
    engine::Object* panel;
    engine::Image* background;
    engine::Text* label;
    engine::Text* score;
};

// The number goes into the object names: 2 gives "Player2Panel", "Player2Background",
// "Player2BackgroundText" and "Player2ScoreText". The left offset counts from the ScorePanels
// strip; callers step it by 260, the 240 width plus a gap of 20, so the fourth panel ends at 780 +
// 240 = 1020, the strip's full width.
ScorePanel MakeScorePanel(engine::Object& parent, int number, float left, const std::string& caption,
                          engine::App& app) {
    const std::string index = std::to_string(number);
    engine::Object& panel =
        ui::MakePanel(parent, "Player" + index + "Panel", Place::TopLeft(left, 0, 240, 150));
    engine::Image& background = ui::MakeImage(panel, "Player" + index + "Background", Place::Fill(),
                                              LoadSprite(app, "images/button.png"));
    // The picture has to stretch over the whole 240 by 150 panel, because the texts are placed by
    // the panel's measures and not by the picture's own proportions.
    background.preserveAspect = false;
    engine::Text& label = ui::MakeText(background.GetObject(), "Player" + index + "BackgroundText",
                                       Place::TopLeft(0, 10, 240, 50), caption, 34, theme::kButtonText,
                                       TextAnchor::MiddleCenter);
    // The caption takes 10 to 60 from the top and the score 60 to 140, so they meet without
    // overlapping.
    engine::Text& score =
        ui::MakeText(background.GetObject(), "Player" + index + "ScoreText", Place::TopLeft(0, 60, 240, 80),
                     "0", 60, theme::kButtonText, TextAnchor::MiddleCenter);
    return {&panel, &background, &label, &score};
}

// Pointers to one player's portrait. The name container and the mark are siblings of the picture,
// not its children, so hiding the picture alone would leave both on screen.
struct Portrait {
    engine::Image* picture;
    engine::Object* nameContainer;
    engine::Text* nameText;
    engine::Object* mark;
};

// The two mark sprites, loaded once and shared by the marks of the four portraits and the four
// option buttons.
struct Marks {
    std::shared_ptr<engine::Sprite> right;
    std::shared_ptr<engine::Sprite> wrong;
};

// The picture's right or wrong mark follows its green or red tint, so whoever answered shows by more than
// colour. The mark sits beside the picture at its lower right corner, where the picture's punch leaves it
// still and whole.
engine::Object& MarkPicture(engine::Image& picture, engine::Object& markParent, const std::string& markName,
                            const Place& place, const Marks& marks) {
    engine::Image& mark = ui::MakeImage(markParent, markName, place, marks.right);
    mark.preserveAspect = true;
    // The mark starts hidden because nobody has answered yet; the right sprite it was made with is
    // just a first picture, and AnswerMark is given both.
    mark.GetObject().SetActive(false);
    // The component goes on the picture's object and not on the mark's, which has just been made
    // inactive.
    auto& marker = picture.GetObject().AddComponent<AnswerMark>();
    marker.Picture = &picture;
    marker.Mark = &mark;
    marker.RightMark = marks.right;
    marker.WrongMark = marks.wrong;
    return mark.GetObject();
}

// Everything is placed from centreX. With 150, the picture spans 55 to 245 across and the name tag
// 25 to 275; the next portrait, at 410, has its tag from 285, which leaves 10 between tags.
// Downwards, the mark ends at 172 + 38 = 210, just where the tag begins.
Portrait MakePortrait(engine::Object& parent, const std::string& pictureName,
                      const std::string& containerName, const std::string& textName, float centreX,
                      std::shared_ptr<engine::Sprite> sprite, const Marks& marks) {
    engine::Image& picture =
        ui::MakeImage(parent, pictureName, Place::Centred(centreX, 110, 190, 190), std::move(sprite));
    engine::Object& mark =
        MarkPicture(picture, parent, pictureName + "Mark", Place::Centred(centreX + 72, 172, 76, 76), marks);
    engine::Object& container =
        ui::MakePanel(parent, containerName, Place::Centred(centreX, 240, 250, 60), theme::kNameTag);
    engine::Text& name = ui::MakeText(container, textName, Place::Fill(4), "", 36, theme::kLightText,
                                      TextAnchor::MiddleCenter);
    // The values must follow the order of Portrait's fields, not the order in which the parts were
    // made. The container and the mark are both Object pointers, so swapping them would still
    // compile.
    return {&picture, &container, &name, &mark};
}

}  // namespace

engine::Object& BuildQuizCanvas(engine::Scene& scene, const char* name, QuizCanvasTuning tuning) {
    engine::App& app = scene.GetApp();
    engine::Object& root = ui::MakeCanvas(scene, name);
    // Made first, so that what is made later is drawn over it, and stretched so that it covers the
    // whole canvas.
    ui::MakeImage(root, "Background", Place::Fill(), LoadSprite(app, "images/background.png"))
        .preserveAspect = false;

    // Top bar: countdown and questions left.
    engine::Image& timerImage = ui::MakeImage(root, "TimerImage", Place::Centred(160, 130, 220, 220),
                                              LoadSprite(app, "images/timer_button.png"));
    engine::Text& timerCaption =
        ui::MakeText(timerImage.GetObject(), "TimerImageText", Place::TopLeft(0, 30, 220, 50), "Time", 32,
                     theme::kButtonText, TextAnchor::MiddleCenter);
    engine::Text& timer = ui::MakeText(timerImage.GetObject(), "Timer", Place::TopLeft(0, 80, 220, 100), "",
                                       80, theme::kButtonText, TextAnchor::MiddleCenter);
    // Mirrors the timer: the centres 160 and 920 both lie 380 from 540, the middle of the 1080
    // wide layout, where the two answer counts stand.
    engine::Image& remainingImage = ui::MakeImage(root, "RemainingImage", Place::Centred(920, 130, 220, 220),
                                                  LoadSprite(app, "images/timer_button.png"));
    engine::Text& remainingCaption =
        ui::MakeText(remainingImage.GetObject(), "RemainingText", Place::TopLeft(0, 30, 220, 50), "Left", 32,
                     theme::kButtonText, TextAnchor::MiddleCenter);
    engine::Text& remaining =
        ui::MakeText(remainingImage.GetObject(), "Remaining_Questions", Place::TopLeft(0, 80, 220, 100), "",
                     64, theme::kButtonText, TextAnchor::MiddleCenter);
    engine::Text& correctCount = ui::MakeText(root, "Correct_Answers", Place::Centred(540, 80, 300, 60),
                                              "C:0", 44, theme::kRightText, TextAnchor::MiddleCenter);
    engine::Text& wrongCount = ui::MakeText(root, "Wrong_Answers", Place::Centred(540, 150, 300, 60), "W:0",
                                            44, theme::kWrongText, TextAnchor::MiddleCenter);

    // Score panels.
    engine::Object& scores = ui::MakePanel(root, "ScorePanels", Place::TopLeft(30, 270, 1020, 150));
    ScorePanel p1 = MakeScorePanel(scores, 1, 0, "You", app);
    ScorePanel p2 = MakeScorePanel(scores, 2, 260, "P2", app);
    ScorePanel p3 = MakeScorePanel(scores, 3, 520, "P3", app);
    ScorePanel p4 = MakeScorePanel(scores, 4, 780, "P4", app);

    // Portraits with their name tags.
    engine::Object& portraits = ui::MakePanel(root, "Portraits", Place::TopLeft(0, 440, 1080, 280));
    // The three opponents start with this one shared sprite; the controller is given lists of
    // other portraits further down.
    const auto generic = LoadSprite(app, "images/opponents/generic.png");
    const Marks marks{LoadSprite(app, "images/tick.png"), LoadSprite(app, "images/cross.png")};
    Portrait player = MakePortrait(portraits, "PlayerImage", "Player1NameContaniner", "Player1NameText", 150,
                                   LoadSprite(app, "images/player_default.png"), marks);
    Portrait bot2 =
        MakePortrait(portraits, "Bot2Image", "Bot2NameContaniner", "Bot2NameText", 410, generic, marks);
    Portrait bot3 =
        MakePortrait(portraits, "Bot3Image", "Bot3NameContaniner", "Bot3NameText", 670, generic, marks);
    Portrait bot4 =
        MakePortrait(portraits, "Bot4Image", "Bot4NameContaniner", "Bot4NameText", 930, generic, marks);
    // In a duel the live opponent's name shows under Bot2Image.
    engine::Object& player2Name =
        ui::MakePanel(portraits, "Player2NameContaniner", Place::Centred(410, 240, 250, 60), theme::kNameTag);
    engine::Text& player2NameText = ui::MakeText(player2Name, "Player2NameText", Place::Fill(4), "", 36,
                                                 theme::kLightText, TextAnchor::MiddleCenter);
    // This tag has exactly the place of Bot2's name tag (centre 410, 240, size 250 by 60), so
    // showing both would print one name over the other. It is also left out of the portrait
    // followers below, so its visibility has to be switched separately.
    player2Name.SetActive(false);

    // The question, in a scrolling box for long texts.
    engine::Object& questionBox = ui::MakePanel(root, "QuestionBox", Place::TopLeft(40, 740, 1000, 420),
                                                {1, 1, 1, 1}, LoadSprite(app, "images/panel.png"));
    // The margin of 40 on each side leaves 920 by 340 of the 1000 by 420 box for the text, which
    // keeps it clear of the 16 wide scrollbar at the right edge.
    engine::Text& question = ui::MakeText(questionBox, "Question", Place::Fill(40), "", 56, theme::kLightText,
                                          TextAnchor::MiddleCenter);
    // The bar is anchored along the box's whole right edge, 16 wide and 40 shorter than the box:
    // 420 - 40 = 380, with 20 free above and below.
    engine::Object& scrollObject = ui::MakePanel(
        questionBox, "ScrollingAdjuster", {{1, 0}, {1, 1}, {1, 0.5f}, {0, 0}, {16, -40}}, {1, 1, 1, 0.15f});
    auto& scrollbar = scrollObject.AddComponent<engine::Scrollbar>();
    // A size of 1 makes the handle fill its track, which fits an empty question with nothing to
    // scroll.
    scrollbar.size = 1;

    // The four options.
    engine::Object& below = ui::MakePanel(root, "belowPanel", Place::TopLeft(90, 1200, 900, 680));
    const auto buttonPicture = LoadSprite(app, "images/button.png");
    // The loop below fills all four entries, and nothing may read them before it has run. The
    // index stands for the same option everywhere: 1 is ButtonB, OptionB, Click_OptionB and the
    // key hint "2".
    engine::Button* buttons[4];
    const char* letters[] = {"A", "B", "C", "D"};
    // Read once while building, so the key hints are either made now or not at all; a later change
    // of the setting does not add them.
    const bool desktop = app.Statics<WorkingCopySettings>().platform == AssetPlatform::Desktop;
    for (int i = 0; i < 4; ++i) {
        buttons[i] = &ui::MakeButton(below, std::string("Button") + letters[i],
                                     Place::TopLeft(0, i * 170.0f, 900, 150), "", buttonPicture, 48,
                                     theme::kButtonText);
        // The label gets the option's name because the controller holds it as that option's text,
        // apart from the button itself.
        buttons[i]->Label()->GetObject().SetName(std::string("Option") + letters[i]);
        // The right or wrong mark at the button's right end, shown with its green or red.
        MarkPicture(*buttons[i]->Picture(), buttons[i]->GetObject(), std::string("Mark") + letters[i],
                    Place::Centred(830, 75, 100, 100), marks);
        // On a desktop the keys 1 to 4 answer too (QuizKeyboardShortcuts): each button says its key in its
        // top-left corner, clear of the centred option text's usual lines.
        if (desktop) {
            ui::MakeText(buttons[i]->GetObject(), std::string("KeyHint") + letters[i],
                         Place::TopLeft(14, 6, 50, 50), std::to_string(i + 1), 36, theme::kKeyHint,
                         TextAnchor::MiddleCenter);
        }
    }

    // Spans 1860 to 1910. The last option button starts at 1200 + 510 and ends at 1860, so this
    // line sits directly under it although belowPanel itself reaches 1880.
    engine::Object& soloAddon = ui::MakePanel(root, "soloAddon", Place::Centred(540, 1885, 600, 50));
    ui::MakeText(soloAddon, "SoloText", Place::Fill(), "Solo practice", 32, theme::kLightText,
                 TextAnchor::MiddleCenter);
    // A dimming layer over the full canvas. It is made after the other parts so that it covers
    // them, and starts hidden so that it neither darkens nor covers the quiz.
    engine::Object& activityScroll = ui::MakePanel(root, "ActivityScroll", Place::Fill(), {0, 0, 0, 0.6f});
    activityScroll.SetActive(false);

    root.AddComponent<engine::AudioSource>();
    auto& controller = root.AddComponent<MultiPlayerGameController>();
    controller.MaximumQuesions = tuning.MaximumQuesions;
    controller.AnswerTimer = tuning.AnswerTimer;
    controller.Question = &question;
    // These are the buttons' own labels, not separate texts: writing to OptionA changes what
    // ButtonA shows.
    controller.OptionA = buttons[0]->Label();
    controller.OptionB = buttons[1]->Label();
    controller.OptionC = buttons[2]->Label();
    controller.OptionD = buttons[3]->Label();
    controller.ButtonA = buttons[0];
    controller.ButtonB = buttons[1];
    controller.ButtonC = buttons[2];
    controller.ButtonD = buttons[3];
    // The captured reference names the component itself, not a local of this function, so the
    // handlers stay valid after the return for as long as the controller lives.
    buttons[0]->onClick = [&controller] { controller.Click_OptionA(); };
    buttons[1]->onClick = [&controller] { controller.Click_OptionB(); };
    buttons[2]->onClick = [&controller] { controller.Click_OptionC(); };
    buttons[3]->onClick = [&controller] { controller.Click_OptionD(); };
    auto& shortcuts = root.AddComponent<QuizKeyboardShortcuts>();
    shortcuts.ButtonA = buttons[0];
    shortcuts.ButtonB = buttons[1];
    shortcuts.ButtonC = buttons[2];
    shortcuts.ButtonD = buttons[3];
    controller.Correct_Answers = &correctCount;
    controller.Wrong_Answers = &wrongCount;
    controller.Remaining_Questions = &remaining;
    controller.Timer = &timer;
    controller.RemainingText = &remainingCaption;
    controller.TimerImageText = &timerCaption;
    controller.RemainingImage = &remainingImage;
    controller.TimerImage = &timerImage;
    controller.Player1ScoreText = p1.score;
    controller.Player2ScoreText = p2.score;
    controller.Player3ScoreText = p3.score;
    controller.Player4ScoreText = p4.score;
    controller.Player1Background = p1.background;
    controller.Player2Background = p2.background;
    controller.Player3Background = p3.background;
    controller.Player4Background = p4.background;
    controller.Player1BackgroundText = p1.label;
    controller.Player2BackgroundText = p2.label;
    controller.Player3BackgroundText = p3.label;
    controller.Player4BackgroundText = p4.label;
    // Only the opponents' panels are handed over here. The player's own panel is not, and unlike
    // these three it is left shown at the end.
    controller.Player2Panel = p2.panel;
    controller.Player3Panel = p3.panel;
    controller.Player4Panel = p4.panel;
    controller.PlayerImage = player.picture;
    controller.Player1NameContaniner = player.nameContainer;
    controller.Player1NameText = player.nameText;
    controller.Bot2Image = bot2.picture;
    controller.Bot3Image = bot3.picture;
    controller.Bot4Image = bot4.picture;
    controller.Bot2NameContaniner = bot2.nameContainer;
    controller.Bot3NameContaniner = bot3.nameContainer;
    controller.Bot4NameContaniner = bot4.nameContainer;
    controller.Bot2NameText = bot2.nameText;
    controller.Bot3NameText = bot3.nameText;
    controller.Bot4NameText = bot4.nameText;
    controller.Player2NameContaniner = &player2Name;
    controller.Player2NameText = &player2NameText;
    controller.belowPanel = &below;
    controller.soloAddon = &soloAddon;
    controller.ActivityScroll = &activityScroll;
    controller.GameCanvas = root.GetComponent<engine::Canvas>();
    controller.ScrollingAdjuster = &scrollbar;
    controller.CorrectSound = LoadClip(app, "sounds/right.wav");
    controller.WrongSound = LoadClip(app, "sounds/wrong.wav");
    controller.ClockTic = LoadClip(app, "sounds/tick.wav");
    // The file names count from 1 while the lists count from 0, so index 0 holds male_1.png and
    // index 5 holds male_6.png; the female list runs in step.
    for (int i = 1; i <= 6; ++i) {
        controller.MaleImages.push_back(
            LoadSprite(app, "images/opponents/male_" + std::to_string(i) + ".png"));
        controller.FemaleImages.push_back(
            LoadSprite(app, "images/opponents/female_" + std::to_string(i) + ".png"));
    }
    // The score panels of opponents show only in their modes, and each opponent's portrait with its panel.
    p2.panel->SetActive(false);
    p3.panel->SetActive(false);
    p4.panel->SetActive(false);
    // The pairs point at locals of this function. That is fine because they are read only in the
    // loop below, and the followers receive the pointers to the engine objects instead.
    const std::pair<ScorePanel*, Portrait*> opponents[] = {{&p2, &bot2}, {&p3, &bot3}, {&p4, &bot4}};
    for (const auto& [panel, portrait] : opponents) {
        // All three followers sit on the portraits group, which stays active, rather than on a
        // panel or picture that gets hidden and would take its follower along.
        auto& follower = portraits.AddComponent<PortraitFollower>();
        follower.Panel = panel->panel;
        follower.Picture = &portrait->picture->GetObject();
        // Listed one by one because neither is a child of the picture.
        follower.HiddenWithThePanel = {portrait->mark, portrait->nameContainer};
    }
    return root;
}

engine::Object& BuildSetUpOverlay(engine::Scene& scene) {
    engine::App& app = scene.GetApp();
    engine::Object& overlay = ui::MakeCanvas(scene, "GameSettingCanvas", 10);
    // Made before the text and the spinner so that both are drawn over it.
    ui::MakePanel(overlay, "Backdrop", Place::Fill(), theme::kBackdrop);
    ui::MakeText(overlay, "SettingUpText", Place::Centred(540, 1150, 900, 100), "Getting your quiz ready...",
                 56, theme::kLightText, TextAnchor::MiddleCenter);
    engine::Image& spinner = ui::MakeImage(overlay, "LoadingRotator", Place::Centred(540, 900, 240, 240),
                                           LoadSprite(app, "images/loading.png"));
    // The rotator is given the whole overlay and not just its own image, since the backdrop and
    // the text have to go together with the spinner when set-up ends.
    spinner.GetObject().AddComponent<LoadingRotator>().GameSettingCanvas = &overlay;
    return overlay;
}

}  // namespace tallyra
