#include "scenes/ScreenParts.h"

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "menus/AspectRatioScript.h"
#include "menus/MusicScript.h"
#include "menus/ResolutionGuiAdjustmentScript.h"
#include "scenes/Assets.h"
#include "scenes/UiBuilder.h"

namespace tallyra {

namespace {
// The menus are laid out for a 9:16 portrait screen.
constexpr float kLayoutAspect = 9.0f / 16.0f;
constexpr float kCornerButtonSize = 130;
// Where the corner button's centre goes: the left bar is 180 layout units wide on 3:4 (the button sits in
// its middle) and 100 on 2:3 (the button fills it and reaches 30 units into the layout's empty margin).
constexpr float kLeftBarThreeRatioFour = -90;
constexpr float kLeftBarTwoRatioThree = -35;
}  // namespace

engine::Object& MakeMenuCamera(engine::Scene& scene) {
    engine::Object& object = scene.CreateObject("Main Camera");
    object.AddComponent<engine::Camera>().orthographicSize = 5;
    object.AddComponent<AspectRatioScript>().targetAspect = kLayoutAspect;
    return object;
}

engine::Object& MakeBackgroundMusic(engine::Scene& scene) {
    engine::Object& object = scene.CreateObject("BackgroundMusic");
    auto& source = object.AddComponent<engine::AudioSource>();
    source.clip = LoadClip(scene.GetApp(), "sounds/music.wav");
    source.loop = true;
    source.playOnStart = true;
    object.AddComponent<MusicScript>();
    return object;
}

engine::Button& MakeCornerMenuButton(engine::Object& canvas, const std::string& name) {
    engine::App& app = canvas.GetScene().GetApp();
    engine::Button& button =
        ui::MakeButton(canvas, name, ui::Place::TopLeft(20, 40, kCornerButtonSize, kCornerButtonSize), "Menu",
                       LoadSprite(app, "images/button.png"), 36);
    // One word on one line: it shrinks to fit the small button rather than break.
    button.Label()->wrap = false;
    auto& fitting = canvas.AddComponent<ResolutionGuiAdjustmentScript>();
    fitting.GuiObjects = {button.GetObject().GetComponent<engine::RectTransform>()};
    fitting.XpositionsThreeRatioFour = {kLeftBarThreeRatioFour};
    fitting.XpositionsTwoRatioThree = {kLeftBarTwoRatioThree};
    return button;
}

}  // namespace tallyra
