/*
 * Lays out the single-player quiz on one canvas and wires it to its scripts. The canvas carries
 * the sound source and the controllers; the visible elements are made after them and their
 * addresses stored in GameControllerScript, whose Click_Option methods the answer buttons call. No
 * question is set here, so the texts for question, timer and answers start empty.
 */
#include "scenes/SinglePlayerBuilder.h"

#include <string>

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menus/GameControllerLevel1.h"
#include "menus/QuitOnEscapeOrBack.h"
#include "menus/SoundVolumeFollower.h"
#include "quiz/GameControllerScript.h"
#include "scenes/Assets.h"
#include "scenes/ScreenParts.h"
#include "scenes/Theme.h"
#include "scenes/UiBuilder.h"

namespace tallyra {

using engine::TextAnchor;
using ui::Place;

void BuildSinglePlayer(engine::Scene& scene) {
    engine::App& app = scene.GetApp();
    MakeMenuCamera(scene);

    engine::Object& canvas = ui::MakeCanvas(scene, "SinglePlayerCanvas");
    // MakeImage keeps a picture's proportions by default; switching that off lets the background
    // stretch over the whole canvas, whatever its shape.
    ui::MakeImage(canvas, "Background", Place::Fill(), LoadSprite(app, "images/background.png"))
        .preserveAspect = false;
    // Its one-shots play at 0.2 on this source, which is at full volume where the slider starts (0.5).
    auto& source = canvas.AddComponent<engine::AudioSource>();
    auto& follower = canvas.AddComponent<SoundVolumeFollower>();
    follower.source = &source;
    follower.scale = 2;
    auto& controller = canvas.AddComponent<GameControllerScript>();
    canvas.AddComponent<QuitOnEscapeOrBack>();
    auto& level = canvas.AddComponent<GameControllerLevel1>();

    engine::Button& menu = ui::MakeButton(canvas, "MainMenuButton", Place::TopLeft(20, 40, 130, 130), "Menu",
                                          LoadSprite(app, "images/button.png"), 36);
    // MakeButton insets the label 24 units a side, which leaves 130 - 48 = 82 for the word. With
    // wrapping off it stays on one line, and best fit may shrink it from 36 to 18.
    menu.Label()->wrap = false;
    // The handler holds a reference to the component, so the component has to exist as long as the
    // button can be pressed; both hang on this canvas.
    menu.onClick = [&level] { level.MainMenuButtonClick(); };

    engine::Image& timerImage = ui::MakeImage(canvas, "TimerImage", Place::Centred(880, 130, 220, 220),
                                              LoadSprite(app, "images/timer_button.png"));
    // A child of the picture, so it is placed relative to it; the margin of 30 leaves 220 - 60 =
    // 160 units each way for the text.
    controller.Timer = &ui::MakeText(timerImage.GetObject(), "Timer", Place::Fill(30), "", 80,
                                     theme::kButtonText, TextAnchor::MiddleCenter);
    controller.Correct_Answers = &ui::MakeText(canvas, "Correct_Answers", Place::Centred(450, 80, 360, 60),
                                               "C:0", 44, theme::kRightText, TextAnchor::MiddleCenter);
    controller.Wrong_Answers = &ui::MakeText(canvas, "Wrong_Answers", Place::Centred(450, 150, 360, 60),
                                             "W:0", 44, theme::kWrongText, TextAnchor::MiddleCenter);
    controller.Remaining_Questions =
        &ui::MakeText(canvas, "Remaining_Questions", Place::Centred(450, 220, 360, 60), "", 44,
                      theme::kLightText, TextAnchor::MiddleCenter);

    // Spans 340 to 940 down the screen, which leaves 80 units before the first answer at 1020.
    engine::Object& questionBox = ui::MakePanel(canvas, "QuestionBox", Place::TopLeft(40, 340, 1000, 600),
                                                {1, 1, 1, 1}, LoadSprite(app, "images/panel.png"));
    controller.Question = &ui::MakeText(questionBox, "Question", Place::Fill(40), "", 60, theme::kLightText,
                                        TextAnchor::MiddleCenter);

    const auto picture = LoadSprite(app, "images/button.png");
    engine::Button* buttons[4];
    const char* letters[] = {"A", "B", "C", "D"};
    // The tops fall at 1020, 1220, 1420 and 1620: 170 of button and 30 of gap, with the last one
    // ending at 1790 of the 1920 reference units. The assignments below rely on index 0 to 3
    // meaning A to D.
    for (int i = 0; i < 4; ++i) {
        buttons[i] = &ui::MakeButton(canvas, std::string("Button") + letters[i],
                                     Place::TopLeft(90, 1020 + static_cast<float>(i) * 200, 900, 170), "",
                                     picture, 52);
        // MakeButton names its label Text each time; distinct names let a lookup by name tell the
        // four apart.
        buttons[i]->Label()->GetObject().SetName(std::string("Option") + letters[i]);
    }
    controller.ButtonA = buttons[0];
    controller.ButtonB = buttons[1];
    controller.ButtonC = buttons[2];
    controller.ButtonD = buttons[3];
    controller.OptionA = buttons[0]->Label();
    controller.OptionB = buttons[1]->Label();
    controller.OptionC = buttons[2]->Label();
    controller.OptionD = buttons[3]->Label();
    buttons[0]->onClick = [&controller] { controller.Click_OptionA(); };
    buttons[1]->onClick = [&controller] { controller.Click_OptionB(); };
    buttons[2]->onClick = [&controller] { controller.Click_OptionC(); };
    buttons[3]->onClick = [&controller] { controller.Click_OptionD(); };

    engine::Object& activity = ui::MakePanel(canvas, "ActivityScroll", Place::Fill(), {0, 0, 0, 0.6f});
    // Built hidden, so that the 60% black sheet does not cover the quiz at the start.
    activity.SetActive(false);
    controller.ActivityScroll = &activity;

    controller.CorrectSound = LoadClip(app, "sounds/right.wav");
    controller.WrongSound = LoadClip(app, "sounds/wrong.wav");
    controller.ClockTic = LoadClip(app, "sounds/tick.wav");
}

}  // namespace tallyra
