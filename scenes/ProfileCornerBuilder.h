#pragma once

#include <memory>

namespace engine {
class AudioClip;
class AudioSource;
class Object;
class Scene;
}  // namespace engine

namespace tallyra {

class FirebaseDatabaseScript;
class MainMenu;

// The main menu's login and profile corner under `parent` (the menu's canvas): the object "MenuSceneObject"
// with its MainMenu, the picture "ProfileImage", the button "LogInButton", the button "NameButton" with
// the text "NameText", and the group "PostLoginActions" with "LogoutButton" and "SeeLeaderboardButton" (room
// is left at its right end for a third action, 150 wide at x 330). Clicks play `click` through the menu's
// `audio`.
MainMenu& BuildProfileCorner(engine::Object& parent, engine::AudioSource* audio,
                             std::shared_ptr<engine::AudioClip> click);

// The user registry of the main menu scene: "FirebaseDatabase" with its FirebaseDatabaseScript.
FirebaseDatabaseScript& BuildUserRegistry(engine::Scene& scene);

}  // namespace tallyra
