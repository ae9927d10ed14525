#include "scenes/Level1Builder.h"

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "menus/SoundVolumeFollower.h"
#include "menus/TakeScreenshot.h"
#include "online/ErrorHandlingScript.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "online/NetworkPrefabs.h"
#include "online/PlayerName.h"
#include "scenes/Assets.h"
#include "scenes/QuizCanvasBuilder.h"
#include "scenes/Theme.h"
#include "scenes/UiBuilder.h"

namespace tallyra {

namespace {

using engine::TextAnchor;
using ui::Place;

// Above the quiz and its set-up overlay; hidden until the connection is lost or the duel ends early. The
// watch writes what happened on it; the results button shows only for a duel won by forfeit.
engine::Object& BuildConnectionFailedPanel(engine::Scene& scene, ErrorHandlingScript& watch) {
    engine::App& app = scene.GetApp();
    engine::Object& canvas = ui::MakeCanvas(scene, "ConnectionFailedCanvas", 20);
    engine::Object& panel = ui::MakePanel(canvas, "ConnectionFailedPanel", Place::Fill(), theme::kBackdrop);
    watch.ConnectionFailedText =
        &ui::MakeText(panel, "ConnectionFailedText", Place::Centred(540, 800, 900, 200),
                      ErrorHandlingScript::kOpponentLeft, 56, theme::kLightText, TextAnchor::MiddleCenter);
    engine::Button& back = ui::MakeButton(panel, "BackToMainMenuButton", Place::Centred(540, 1100, 600, 160),
                                          "Main Menu", LoadSprite(app, "images/button.png"));
    back.onClick = [&watch] { watch.BackToMainMenuClick(); };
    engine::Button& results =
        ui::MakeButton(panel, "ForfeitResultsButton", Place::Centred(540, 1300, 600, 160), "Results",
                       LoadSprite(app, "images/button.png"));
    results.onClick = [&watch] { watch.ForfeitResultsClick(); };
    watch.ForfeitResultsButton = &results.GetObject();
    results.GetObject().SetActive(false);
    panel.SetActive(false);
    return panel;
}

// Over the quiz, under the failure panel: shown while a player's broken connection is being brought back.
void BuildDuelWaitPanel(engine::Scene& scene, ErrorHandlingScript& watch) {
    engine::Object& canvas = ui::MakeCanvas(scene, "DuelWaitCanvas", 15);
    engine::Object& panel = ui::MakePanel(canvas, "DuelWaitPanel", Place::Fill(), theme::kBackdrop);
    watch.DuelWaitText =
        &ui::MakeText(panel, "DuelWaitText", Place::Centred(540, 900, 900, 200),
                      ErrorHandlingScript::kOpponentAway, 56, theme::kLightText, TextAnchor::MiddleCenter);
    watch.DuelWaitPanel = &panel;
    panel.SetActive(false);
}

}  // namespace

void RegisterDuelPrefabs(NetworkPrefabs& prefabs) {
    prefabs.Register("Player", [](engine::Scene& scene) -> engine::Object& {
        engine::Object& presence = scene.CreateObject("Player");
        presence.AddComponent<PlayerName>();
        return presence;
    });
    // The duel's quiz runs 25 questions: the set-up overlay stays until the other device's order has come.
    prefabs.Register("Canvas", [](engine::Scene& scene) -> engine::Object& {
        engine::Object& canvas = BuildQuizCanvas(scene, "Canvas", kDuelCanvasTuning);
        canvas.SetTag("Canvas");
        return canvas;
    });
}

void BuildLevel1(engine::Scene& scene) {
    engine::App& app = scene.GetApp();
    BuildSetUpOverlay(scene);
    // The quiz's P key numbers its pictures from the count kept by earlier runs, read when this starts.
    scene.CreateObject("Screenshots").AddComponent<TakeScreenshot>();

    engine::Object& watchObject = scene.CreateObject("ErrorHandling");
    auto& watch = watchObject.AddComponent<ErrorHandlingScript>();
    watch.audio = &watchObject.AddComponent<engine::AudioSource>();
    watchObject.AddComponent<SoundVolumeFollower>().source = watch.audio;
    watch.BriefCaseSound = LoadClip(app, "sounds/click.wav");
    watch.ConnectionFailedPanel = &BuildConnectionFailedPanel(scene, watch);
    BuildDuelWaitPanel(scene, watch);

    engine::Object& managerObject = scene.CreateObject("NetworkManager");
    auto& manager = managerObject.AddComponent<NetworkManagerDuringQuiz>();
    manager.audio = watch.audio;
    manager.BriefCaseSound = watch.BriefCaseSound;
    manager.ConnectionFailedPanel = watch.ConnectionFailedPanel;
    manager.ConnectionFailedText = watch.ConnectionFailedText;
    manager.OfflineCanvas = [](engine::Scene& into) -> engine::Object& {
        return BuildQuizCanvas(into, "OfflineCanvas", kOfflineCanvasTuning);
    };
}

}  // namespace tallyra
