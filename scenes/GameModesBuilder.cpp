/*
 * Builds the screen on which the player picks a quiz mode: one canvas with a background, a title,
 * a corner button back to the menu, and a button with a hint line for each mode. The buttons hold
 * no logic of their own; their click handlers call the GameModeController that sits on the canvas.
 * The handlers keep a reference to that controller, so it has to stay on the canvas for as long as
 * the buttons under it can be clicked.
 */
#include "scenes/GameModesBuilder.h"

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menus/GameModeController.h"
#include "scenes/Assets.h"
#include "scenes/ScreenParts.h"
#include "scenes/Theme.h"
#include "scenes/UiBuilder.h"

namespace tallyra {

using engine::TextAnchor;
using ui::Place;

void BuildGameModes(engine::Scene& scene) {
    engine::App& app = scene.GetApp();
    MakeMenuCamera(scene);
    MakeBackgroundMusic(scene);

    engine::Object& canvas = ui::MakeCanvas(scene, "GameModesCanvas");
    ui::MakeImage(canvas, "Background", Place::Fill(), LoadSprite(app, "images/background.png"))
        .preserveAspect = false;
    auto& audio = canvas.AddComponent<engine::AudioSource>();
    auto& controller = canvas.AddComponent<GameModeController>();
    controller.audio = &audio;
    controller.BriefCaseSound = LoadClip(app, "sounds/click.wav");

    engine::Image& title = ui::MakeImage(canvas, "TitleButton", Place::Centred(590, 105, 760, 150),
                                         LoadSprite(app, "images/title_button.png"));
    title.preserveAspect = false;
    ui::MakeText(title.GetObject(), "TitleButtonText", Place::Fill(20), "Choose a Mode", 64,
                 theme::kButtonText, TextAnchor::MiddleCenter);
    MakeCornerMenuButton(canvas, "MainMenuButton").onClick = [&controller] {
        controller.MainMenuButtonClicked();
    };

    struct Mode {
        const char* button;
        const char* label;
        const char* hint;
        // A pointer to a member function, so that one loop can wire every button; a new mode needs
        // a row in the table and a controller method without arguments.
        void (GameModeController::*handler)();
    };
    const Mode modes[] = {
        {"SoloButton", "Solo", "Just you and the clock", &GameModeController::SoloButtonClicked},
        {"Vs1Button", "1 vs 1", "Beat one opponent", &GameModeController::Vs1ButtonClicked},
        {"Vs4Button", "1 vs 4", "Beat three opponents", &GameModeController::Vs4ButtonCLicked},
    };
    const auto picture = LoadSprite(app, "images/button.png");
    // Centre of the first button. With the step of 380 the buttons are centred at 560, 940 and
    // 1320 and their hints at 710, 1090 and 1470. A button 230 high ends 115 below its centre, so
    // its hint, 60 high, starts 5 units under it.
    float top = 560;
    for (const Mode& mode : modes) {
        engine::Button& button =
            ui::MakeButton(canvas, mode.button, Place::Centred(540, top, 820, 230), mode.label, picture, 80);
        // The handler is copied into the closure because the table is a local that is gone once
        // this function returns, while clicks come later.
        button.onClick = [&controller, handler = mode.handler] { (controller.*handler)(); };
        ui::MakeText(canvas, std::string(mode.button) + "Hint", Place::Centred(540, top + 150, 820, 60),
                     mode.hint, 40, theme::kLightText, TextAnchor::MiddleCenter);
        top += 380;
    }
}

}  // namespace tallyra
