/*
 * Assembles the opening menu's object tree and hands the controller pointers to the pieces it
 * later shows, hides and recolours. BuildMainMenu creates the controller first, then passes a
 * short-lived Builder through helpers that add buttons, panels and overlays and route their events
 * to controller methods or to the component that owns the panel. Picture and label pairs gather in
 * the controller's themedButtons list as they are made. Order matters: the sound source, click
 * clip and quick start button must exist before the helpers that copy or dereference those
 * pointers. Panels added later to the menu canvas lie over earlier ones.
 */
#include "scenes/MainMenuBuilder.h"

#include <string>

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Overlay.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "menus/DailyQuizButton.h"
#include "menus/GameControllerMainMenu.h"
#include "scenes/Assets.h"
#include "scenes/GameSettings.h"
#include "scenes/LeaderboardBuilder.h"
#include "scenes/ProfileCornerBuilder.h"
#include "scenes/ScreenParts.h"
#include "scenes/StatsPanelBuilder.h"
#include "scenes/Theme.h"
#include "scenes/UiBuilder.h"
#include "services/LeaderboardMenu.h"
#include "services/MainMenu.h"

namespace tallyra {

namespace {

using engine::TextAnchor;
using ui::Place;
using Menu = GameControllerMainMenu;

// The column of big buttons, shared by the main set and the mode set.
constexpr float kColumnX = 540;
// Rows centre at 640, 810, 980 and 1150. A button is 150 high, so a step of 170 leaves 20 between
// neighbours and the last row ends at 1225. The daily quiz button and the icon row are placed by
// hand beneath that edge, so a change here has to be carried over to them.
constexpr float kColumnTop = 640;
constexpr float kColumnStep = 170;
constexpr float kIconRowTop = 1420;
constexpr float kKnob = 80;

Place ColumnPlace(int row) {
    return Place::Centred(kColumnX, kColumnTop + row * kColumnStep, 760, 150);
}
// Columns 0 to 3 centre at 180, 420, 660 and 900; with icons 200 wide that leaves 40 between them
// and 80 at either side of a 1080 wide layout.
Place IconPlace(int column) {
    return Place::Centred(180 + column * 240.0f, kIconRowTop, 200, 200);
}

// Built as an aggregate from the app and the menu alone, so the picture comes from its default
// initializer. That initializer reads app, which therefore has to stay declared above it. The one
// loaded sprite is then shared by the buttons made through this builder.
struct Builder {
    engine::App& app;
    Menu& menu;
    std::shared_ptr<engine::Sprite> buttonPicture = LoadSprite(app, "images/button.png");

    // The builder ends with the scene's building; the handlers hold the controller itself.
    void Bind(engine::Button& button, void (Menu::*handler)()) {
        // A null handler leaves onClick as it was, so a button can be made first and wired
        // elsewhere.
        if (handler != nullptr) {
            button.onClick = [controller = &menu, handler] { (controller->*handler)(); };
        }
    }

    // A big button whose picture and label (renamed "<name>Text") are themed as a pair.
    engine::Button& Themed(engine::Object& parent, const std::string& name, const Place& place,
                           const std::string& label, void (Menu::*handler)()) {
        engine::Button& button =
            ui::MakeButton(parent, name, place, label, buttonPicture, 52, theme::kButtonText);
        button.Label()->GetObject().SetName(name + "Text");
        Bind(button, handler);
        // The pair is stored as pointers into the button, so a themed button has to live as long
        // as the controller may go through this list.
        menu.themedButtons.push_back({button.Picture(), button.Label()});
        return button;
    }

    // A picture-only button of the icon row.
    engine::Button& Icon(engine::Object& parent, const std::string& name, int column, const char* picture,
                         void (Menu::*handler)()) {
        // Icons carry an empty label and stay out of themedButtons; BuildMainButtons hands their
        // pictures to the controller one by one instead.
        engine::Button& button =
            ui::MakeButton(parent, name, IconPlace(column), "", LoadSprite(app, picture));
        Bind(button, handler);
        return button;
    }

    // A volume slider from 0 to 1, its knob kept clear of the label above it.
    engine::Slider& Slider(engine::Object& parent, const std::string& name, float top,
                           void (Menu::*handler)()) {
        // The knob is 80 across on a track 36 high, so it reaches 22 beyond the track above and
        // below. Labels have to be spaced from the knob's edge, not from the track's.
        engine::Slider& slider = ui::MakeSlider(parent, name, Place::Centred(540, top, 700, 36), kKnob,
                                                {1, 1, 1, 0.25f}, {0.55f, 1, 0.6f, 1});
        // The new value is dropped because the handlers take no argument; the controller can reach
        // the slider itself through the pointer that BuildSettingsPanel stores.
        slider.onValueChanged = [controller = &menu, handler](float) { (controller->*handler)(); };
        return slider;
    }

    // A modal over the menu (settings, about, the leaderboard): it takes the keys too while it is shown, and
    // Escape, the phone's back key, runs `back`.
    void MakeOverlay(engine::Object& overlay, void (Menu::*back)()) {
        // Unlike Bind, this has no null check: `back` is called as it stands, so callers must pass
        // a real method.
        overlay.AddComponent<engine::Overlay>().onBack = [controller = &menu, back] {
            (controller->*back)();
        };
    }

    engine::Text& Label(engine::Object& parent, const std::string& name, const Place& place,
                        const std::string& text, int size) {
        return ui::MakeText(parent, name, place, text, size, theme::kLightText, TextAnchor::MiddleCenter);
    }
};

// Fills the controller's pointers to both button sets, the welcome line and the icons. It has to
// run before the stats panel and the daily quiz are built, since both are given quickStartButton.
void BuildMainButtons(Builder& b, engine::Object& canvas) {
    Menu& menu = b.menu;
    engine::Text& welcome =
        b.Label(canvas, "welcomeTextGameObject", Place::Centred(540, 500, 900, 80), "", 52);
    // Kept twice: the object to switch the line on and off, the text component to reach its words.
    menu.welcomeTextGameObject = &welcome.GetObject();
    menu.welcomeText = &welcome;

    menu.quickStartButton =
        &b.Themed(canvas, "quickStartButton", ColumnPlace(0), "Quick start", &Menu::QuickStartButtonClick)
             .GetObject();
    menu.gameModesButton =
        &b.Themed(canvas, "gameModesButton", ColumnPlace(1), "Game modes", &Menu::GameModesButtonClick)
             .GetObject();
    menu.multiPlayerButton =
        &b.Themed(canvas, "multiPlayerButton", ColumnPlace(2), "Play online", &Menu::MultiPlayerButtonClick)
             .GetObject();
    menu.quitButton =
        &b.Themed(canvas, "quitButton", ColumnPlace(3), "Quit", &Menu::QuitButtonClick).GetObject();

    // The mode set takes the column while the main set's big buttons are hidden.
    menu.SoloButton =
        &b.Themed(canvas, "SoloButton", ColumnPlace(0), "Solo", &Menu::SoloButtonClick).GetObject();
    menu.VS1Button =
        &b.Themed(canvas, "VS1Button", ColumnPlace(1), "1 vs 1", &Menu::VS1ButtonClick).GetObject();
    menu.VS4Button =
        &b.Themed(canvas, "VS4Button", ColumnPlace(2), "1 vs 3", &Menu::VS4ButtonClick).GetObject();
    menu.BackToMainMenuButton =
        &b.Themed(canvas, "BackToMainMenuButton", ColumnPlace(3), "Back", &Menu::BackToMainMenuButtonClick)
             .GetObject();
    // Both sets occupy rows 0 to 3 at the same places, so only one may be active at a time. The
    // main set is still active here and is switched off at the end of BuildMainMenu.
    for (engine::Object* mode :
         {menu.SoloButton, menu.VS1Button, menu.VS4Button, menu.BackToMainMenuButton}) {
        mode->SetActive(false);
    }

    engine::Button& rate = b.Icon(canvas, "rateUs", 0, "images/rate_button.png", &Menu::RateUsButtonClicked);
    engine::Button& settings =
        b.Icon(canvas, "settings", 1, "images/settings_button.png", &Menu::SettingsButtonClicked);
    engine::Button& about =
        b.Icon(canvas, "aboutUs", 2, "images/about_button.png", &Menu::AboutUsButtonClicked);
    engine::Button& board =
        b.Icon(canvas, "leaderBoard", 3, "images/leaderboard_button.png", &Menu::LeaderBoardButtonClicked);
    // The controller gets two handles on an icon: its object, for showing and hiding, and its
    // picture component, which the icons need because they are missing from themedButtons.
    menu.rateUs = &rate.GetObject();
    menu.settings = &settings.GetObject();
    menu.aboutUs = &about.GetObject();
    menu.leaderBoard = &board.GetObject();
    menu.rateUsButton = rate.Picture();
    menu.settingsButton = settings.Picture();
    menu.aboutUsButton = about.Picture();
    menu.leaderboardButton = board.Picture();
}

// The one modal here that is left active, since the scene opens on it. It is given no Overlay, so
// no back action is attached to this panel.
void BuildNamePanel(Builder& b, engine::Object& canvas) {
    engine::Object& panel = ui::MakeModal(canvas, "GameStartNamePanel");
    // The first thing a new player sees: the game's picture over the question.
    ui::MakeImage(panel, "NamePanelLogo", Place::Centred(540, 420, 360, 360),
                  LoadSprite(b.app, "images/logo.png"));
    b.Label(panel, "NamePanelTitle", Place::Centred(540, 720, 900, 100), "What shall we call you?", 60);

    engine::InputField& field =
        ui::MakeField(panel, "nameField", Place::Centred(540, 900, 760, 130), "Your name (or none)", 20, 48);
    b.menu.nameField = &field;
    b.Themed(panel, "ContinueAsGuestButton", Place::Centred(540, 1090, 760, 150), "Continue",
             &Menu::ContinueAsGuestClick);
    // Return in the field is the Continue button's press.
    Menu& menu = b.menu;
    // The capture goes through the local reference `menu`, which names the controller itself and
    // so stays good after this function returns. Capturing `b` by reference would leave the
    // handler pointing at a Builder that is gone. The submitted string is ignored; the controller
    // has the field through nameField.
    field.onSubmit = [&menu](const std::string&) { menu.ContinueAsGuestClick(); };
    b.menu.GameStartNamePanel = &panel;
}

void BuildSettingsPanel(Builder& b, engine::Object& canvas) {
    engine::Object& panel = ui::MakeModal(canvas, "settingsPanel");
    // Escape and the panel's own Back button run the same method, so closing behaves alike by
    // either way. The about panel and the leaderboard canvas use it too.
    b.MakeOverlay(panel, &Menu::BackButtonClicked);
    b.Label(panel, "settingsTitle", Place::Centred(540, 600, 900, 100), "Settings", 72);
    b.Label(panel, "musicVolumeLabel", Place::Centred(540, 760, 700, 70), "Music", 48);
    // The label above ends at 760 + 35 = 795 and the knob starts at 870 - 40 = 830, leaving 35
    // clear. The sound pair repeats this 250 lower.
    b.menu.musicVolumeSlider = &b.Slider(panel, "musicVolumeSlider", 870, &Menu::MusicVolumeSliderChanged);
    b.Label(panel, "soundVolumeLabel", Place::Centred(540, 1010, 700, 70), "Sounds", 48);
    b.menu.soundVolumeSlider = &b.Slider(panel, "soundVolumeSlider", 1120, &Menu::SoundsVolumeSliderChanged);
    b.Themed(panel, "settingsBackButton", Place::Centred(540, 1320, 760, 150), "Back",
             &Menu::BackButtonClicked);
    panel.SetActive(false);
    b.menu.settingsPanel = &panel;
}

void BuildAboutPanel(Builder& b, engine::Object& canvas) {
    engine::Object& panel = ui::MakeModal(canvas, "aboutUsPanel");
    b.MakeOverlay(panel, &Menu::BackButtonClicked);
    b.Label(panel, "aboutTitle", Place::Centred(540, 420, 900, 100), "About", 72);
    engine::Text& about =
        b.Label(panel, "aboutText", Place::Centred(540, 620, 860, 260),
                "Tallyra Quiz: four options, one countdown, 48 topics. Play alone, against the "
                "computer or online.",
                44);
    // The sentence is too long for one line of 860 at size 44, so it has to break within its box.
    about.wrap = true;
    b.Themed(panel, "aboutUsPrivacyPolicyButton", Place::Centred(540, 880, 760, 150), "Privacy policy",
             &Menu::PrivacyPolicyButtonClicked);
    b.Themed(panel, "MoreQuizzesButton", Place::Centred(540, 1050, 760, 150), "More quizzes",
             &Menu::MoreQuizzezButtonClicked);
    b.Themed(panel, "OthersButton", Place::Centred(540, 1220, 760, 150), "Our other games",
             &Menu::OthersButtonClick);
    b.Themed(panel, "aboutUsBackButton", Place::Centred(540, 1560, 760, 150), "Back",
             &Menu::BackButtonClicked);
    panel.SetActive(false);
    b.menu.aboutUsPanel = &panel;
}

// The login corner with a share button among its logged-in actions, and the user registry.
void BuildAccountCorner(Builder& b, engine::Scene& scene, engine::Object& canvas) {
    // The audio source and clip are copied into the login component here, so BuildMainMenu must
    // have set them on the controller already.
    MainMenu& login = BuildProfileCorner(canvas, b.menu.audio, b.menu.BriefCaseSound);
    // The corner's action panel is 480 wide with buttons at 0 and 165, each 150 wide. Starting at
    // 330, this one fills the last slot exactly. As a child of that panel it is shown and hidden
    // with the login's other actions, though its press goes to the menu controller.
    engine::Button& share = ui::MakeButton(*login._postLoginActions, "FasebookShareButton",
                                           Place::TopLeft(330, 0, 150, 120), "Share", b.buttonPicture, 36);
    b.Bind(share, &Menu::FasebookShareButton);
    BuildUserRegistry(scene);
}

// The leaderboard overlay on a canvas of its own, over the menu's, hidden until the leaderboard button opens
// it; its back button, or Escape, returns to the menu's canvas.
void BuildLeaderboardOverlay(Builder& b, engine::Scene& scene) {
    engine::Object& canvas = ui::MakeCanvas(scene, "Canvas_Leaderboard", 1);
    b.MakeOverlay(canvas, &Menu::BackButtonClicked);
    ui::MakeImage(canvas, "LeaderboardBackground", Place::Fill(), LoadSprite(b.app, "images/background.png"))
        .preserveAspect = false;
    LeaderboardMenu& board = BuildLeaderboardPanel(canvas);
    // The buttons are found by the names BuildLeaderboardPanel gives them, so the two must agree.
    // A name that is not found, or has no Button, is skipped silently and stays unthemed and, for
    // the back button, unbound.
    for (const char* name : {"leaderboardBackButton", "leaderboardShareButton", "leaderboardDailyButton"}) {
        engine::Object* object = board.GetObject().FindChild(name);
        auto* button = object != nullptr ? object->GetComponent<engine::Button>() : nullptr;
        if (button == nullptr) {
            continue;
        }
        button->Label()->GetObject().SetName(std::string(name) + "Text");
        b.menu.themedButtons.push_back({button->Picture(), button->Label()});
        // Only the back button belongs to the menu controller; the other two are just themed here
        // and keep whatever action they already have.
        if (std::string(name) == "leaderboardBackButton") {
            b.Bind(*button, &Menu::BackButtonClicked);
        }
    }
    canvas.SetActive(false);
    b.menu.Canvas_Leaderboard = &canvas;
    b.menu.leaderBoardSceneObject = &board.GetObject();
}

// The "Daily quiz" button under the main column, following it, and the panel of the day's result.
DailyQuizButton& BuildDailyQuiz(Builder& b, engine::Object& canvas) {
    // The component sits on the canvas rather than on its button or panel, so hiding either of
    // those does not switch off the component that has to show them again.
    auto& daily = canvas.AddComponent<DailyQuizButton>();
    daily.audio = b.menu.audio;
    daily.BriefCaseSound = b.menu.BriefCaseSound;
    // Copies the pointer as it is now, so BuildMainButtons has to come first or this would hold no
    // button to follow.
    daily.Follow = b.menu.quickStartButton;
    // In the gap between the column and the icon row: a low button, its label given the height.
    engine::Button& open = ui::MakeButton(canvas, "dailyQuizButton", Place::Centred(540, 1272, 760, 84),
                                          "Daily quiz", b.buttonPicture, 44, theme::kButtonText);
    open.Label()->GetObject().GetComponent<engine::RectTransform>()->sizeDelta = {-48, -8};
    open.onClick = [&daily] { daily.Press(); };
    daily.Button = &open.GetObject();
    daily.Label = open.Label();

    engine::Object& panel = ui::MakeModal(canvas, "dailyQuizPanel");
    // Set up directly because MakeOverlay accepts only controller methods, while closing this
    // panel is the daily quiz component's work.
    panel.AddComponent<engine::Overlay>().onBack = [&daily] { daily.Close(); };
    b.Label(panel, "dailyQuizTitle", Place::Centred(540, 600, 900, 100), "Daily quiz", 72);
    daily.ResultText = &b.Label(panel, "dailyQuizResultText", Place::Centred(540, 860, 900, 260), "", 48);
    daily.ResultText->wrap = true;
    engine::Button& back = ui::MakeButton(panel, "dailyQuizBackButton", Place::Centred(540, 1320, 760, 150),
                                          "Back", b.buttonPicture, 52, theme::kButtonText);
    back.onClick = [&daily] { daily.Close(); };
    panel.SetActive(false);
    daily.Panel = &panel;
    // These two were made without Themed, as their presses go to the daily quiz component, so they
    // are added to the theme list by hand.
    for (engine::Button* button : {&open, &back}) {
        b.menu.themedButtons.push_back({button->Picture(), button->Label()});
    }
    return daily;
}

// No Overlay and no button: nothing built on this panel lets the player dismiss it. The controller
// gets the picture as well as the panel.
void BuildLoadingPanel(Builder& b, engine::Object& canvas) {
    engine::Object& panel = ui::MakeModal(canvas, "LoadingPanel");
    b.menu.loadingButton = &ui::MakeImage(panel, "loadingButton", Place::Centred(540, 860, 256, 256),
                                          LoadSprite(b.app, "images/loading.png"));
    b.Label(panel, "LoadingText", Place::Centred(540, 1080, 900, 90), "Loading...", 56);
    panel.SetActive(false);
    b.menu.LoadingPanel = &panel;
}

}  // namespace

void BuildMainMenu(engine::Scene& scene) {
    engine::App& app = scene.GetApp();
    const GameSettings& settings = app.Statics<GameSettings>();

    MakeMenuCamera(scene);
    MakeBackgroundMusic(scene);
    engine::Object& controllerObject = scene.CreateObject("GameControllerMainMenu");
    auto& menu = controllerObject.AddComponent<GameControllerMainMenu>();
    // The source and the clip are set before any helper runs because the profile corner, the stats
    // panel and the daily quiz take copies; setting them later would leave those copies empty.
    menu.audio = &controllerObject.AddComponent<engine::AudioSource>();
    menu.BriefCaseSound = LoadClip(app, "sounds/click.wav");
    menu.privacyPolicyUrl = settings.privacyPolicyUrl;
    menu.publisherStoreUrl = settings.publisherStoreUrl;
    Builder b{app, menu};

    engine::Object& canvas = ui::MakeCanvas(scene, "Canvas_MainMenu");
    ui::MakeImage(canvas, "Background", Place::Fill(), LoadSprite(app, "images/background.png"))
        .preserveAspect = false;
    engine::Image& title = ui::MakeImage(canvas, "titleButton", Place::Centred(540, 330, 900, 190),
                                         LoadSprite(app, "images/title_button.png"));
    // Lets the picture stretch to the full 900 by 190 box instead of keeping its own proportions.
    title.preserveAspect = false;
    menu.titleButton = &title;
    menu.titleButtonText = &ui::MakeText(title.GetObject(), "titleButtonText", Place::Fill(20),
                                         "Tallyra Quiz", 84, theme::kButtonText, TextAnchor::MiddleCenter);
    menu.Canvas_MainMenu = &canvas;

    BuildMainButtons(b, canvas);
    BuildAccountCorner(b, scene, canvas);
    // Over the main set and the corner, under the menu's own panels.
    BuildStatsPanel(canvas, *menu.quickStartButton, menu.audio, menu.BriefCaseSound);
    // The result is kept because one of its fields, LoadingPanel, cannot be filled until that
    // panel is built further down.
    DailyQuizButton& daily = BuildDailyQuiz(b, canvas);
    BuildSettingsPanel(b, canvas);
    BuildAboutPanel(b, canvas);
    BuildLoadingPanel(b, canvas);
    // Must follow BuildLoadingPanel, which sets the pointer copied here; moving it up would hand
    // over an unset one.
    daily.LoadingPanel = menu.LoadingPanel;
    // Built last on this canvas so that it covers the menu's other contents when the scene opens.
    BuildNamePanel(b, canvas);
    BuildLeaderboardOverlay(b, scene);
    // The scene opens as on a first start, on the name panel; the controller shows the main set instead
    // once a name has been given.
    for (engine::Object* button :
         {menu.quickStartButton, menu.gameModesButton, menu.multiPlayerButton, menu.rateUs, menu.settings,
          menu.quitButton, menu.aboutUs, menu.leaderBoard, menu.welcomeTextGameObject}) {
        // The mode buttons are absent from this list because BuildMainButtons has already hidden
        // them. The daily quiz button is absent too, as its component takes its cue from the quick
        // start button. Anything new in the main set needs an entry here, or it would be active
        // behind the name panel.
        button->SetActive(false);
    }
}

}  // namespace tallyra
