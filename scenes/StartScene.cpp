/*
 * Builds a plain start screen: a title, a clock text, a press count and one button, on a canvas
 * that also carries the StartScreen component. The elements are made first, then their addresses
 * go into that component, and a press calls its StartButtonClick.
 */
#include "scenes/StartScene.h"

#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menus/StartScreen.h"
#include "scenes/UiBuilder.h"

namespace tallyra {

using ui::Place;

void BuildStartScene(engine::Scene& scene) {
    engine::Object& canvas = ui::MakeCanvas(scene, "StartCanvas");
    ui::MakePanel(canvas, "Background", Place::Fill(), {0.11f, 0.15f, 0.27f, 1});
    ui::MakeText(canvas, "Title", Place::Centred(540, 400, 900, 160), "Tallyra Quiz", 96,
                 engine::Color::White(), engine::TextAnchor::MiddleCenter);
    auto& timer = ui::MakeText(canvas, "Timer", Place::Centred(540, 620, 600, 100), "0 s", 64,
                               engine::Color::White(), engine::TextAnchor::MiddleCenter);
    auto& count = ui::MakeText(canvas, "clickCountText", Place::Centred(540, 1400, 600, 100), "", 56,
                               engine::Color::White(), engine::TextAnchor::MiddleCenter);
    // No sprite is passed, so the button's look comes from the colour set on its image below.
    auto& button = ui::MakeButton(canvas, "startButton", Place::Centred(540, 1100, 600, 180), "Press me",
                                  nullptr, 64, engine::Color::White());
    button.targetGraphic->color = {0.93f, 0.49f, 0.13f, 1};

    auto& screen = canvas.AddComponent<StartScreen>();
    screen.Timer = &timer;
    screen.clickCountText = &count;
    screen.startButton = &button;
    // The component is captured by reference, so it has to exist as long as the button can be
    // pressed.
    button.onClick = [&screen] { screen.StartButtonClick(); };
}

}  // namespace tallyra
