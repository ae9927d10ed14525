#include "scenes/ProfileCornerBuilder.h"

#include "engine/App.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "scenes/Assets.h"
#include "scenes/Theme.h"
#include "scenes/UiBuilder.h"
#include "services/FacebookAndPlayFabManager.h"
#include "services/FirebaseDatabaseScript.h"
#include "services/MainMenu.h"

namespace tallyra {

using engine::TextAnchor;
using ui::Place;

MainMenu& BuildProfileCorner(engine::Object& parent, engine::AudioSource* audio,
                             std::shared_ptr<engine::AudioClip> click) {
    engine::App& app = parent.GetApp();
    auto button = LoadSprite(app, "images/button.png");
    engine::Object& corner =
        ui::MakePanel(parent, "MenuSceneObject", Place::TopLeft(20, 20, 1040, 200), theme::kNameTag);
    auto& login = corner.AddComponent<MainMenu>();
    auto noProfile = LoadSprite(app, "images/player_default.png");

    engine::Image& picture =
        ui::MakeImage(corner, "ProfileImage", Place::TopLeft(20, 20, 160, 160), noProfile);
    engine::Button& logIn =
        ui::MakeButton(corner, "LogInButton", Place::TopLeft(200, 40, 320, 120), "Log in", button);
    logIn.onClick = [&login] { login.LoginWithFacebook(); };
    engine::Button& name =
        ui::MakeButton(corner, "NameButton", Place::TopLeft(200, 40, 320, 120), "", button);
    engine::Text& nameText = *name.Label();
    nameText.GetObject().SetName("NameText");
    nameText.text = "My Facebook Name";
    // The name button replaces the login button once the backend login has completed, and the corner keeps
    // them so when the menu opens again on a login held from before (a player back from a quiz): the scene
    // opens on the buttons of the login it meets.
    engine::Object* managerObject = app.GetSceneManager().Find("TallyraManager");
    const auto* manager =
        managerObject != nullptr ? managerObject->GetComponent<FacebookAndPlayFabManager>() : nullptr;
    const bool loggedIn = manager != nullptr && manager->IsLoggedOnPlayFab;
    name.GetObject().SetActive(loggedIn);
    logIn.GetObject().SetActive(!loggedIn);

    engine::Object& actions = ui::MakePanel(corner, "PostLoginActions", Place::TopLeft(540, 40, 480, 120));
    engine::Button& logout =
        ui::MakeButton(actions, "LogoutButton", Place::TopLeft(0, 0, 150, 120), "Log out", button, 36);
    logout.onClick = [&login] { login.Logout(); };
    // Two words on one line: they shrink to fit the small button rather than break.
    logout.Label()->wrap = false;
    engine::Button& board = ui::MakeButton(actions, "SeeLeaderboardButton", Place::TopLeft(165, 0, 150, 120),
                                           "Board", button, 36);
    board.onClick = [&login] { login.SeeLeaderboard(); };
    actions.SetActive(false);

    login._nameText = &nameText;
    login._profileImage = &picture;
    login._noProfileSprite = noProfile;
    login._postLoginActions = &actions;
    login._NameButton = &name.GetObject();
    login._LogInButton = &logIn.GetObject();
    login.audio = audio;
    login.BriefCaseSound = std::move(click);
    return login;
}

FirebaseDatabaseScript& BuildUserRegistry(engine::Scene& scene) {
    return scene.CreateObject("FirebaseDatabase").AddComponent<FirebaseDatabaseScript>();
}

}  // namespace tallyra
