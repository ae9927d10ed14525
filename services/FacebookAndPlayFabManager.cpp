/*
 * Sets up the social and backend services and serves requests that had to wait for a login. A
 * request is held as a flag until the own picture arrives. Sharing then starts at once, while the
 * leaderboard also needs the main menu object, so Update keeps trying until it is found.
 */
#include "services/FacebookAndPlayFabManager.h"

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/Web.h"
#include "menus/GameControllerMainMenu.h"
#include "sdk/analytics/AnalyticsService.h"
#include "sdk/backend/BackendClient.h"
#include "sdk/social/Social.h"
#include "services/ImageUtils.h"

namespace tallyra {

void FacebookAndPlayFabManager::Awake() {
    MonoSingleton::Awake();
    if (IsDuplicate()) {
        return;
    }
    GetApp().GetSceneManager().DontDestroyOnLoad(GetObject());
    fbLoginCheck = false;
    sdk::social::Social& social = Social();
    if (!social.IsInitialized()) {
        social.Init([&social] { social.ActivateApp(); });
    }
}

void FacebookAndPlayFabManager::Start() {
    if (IsDuplicate()) {
        return;
    }
    Backend().SetTitleId(_playFabTitleId);
    leaderboardflag = false;
    shareflag = false;
}

void FacebookAndPlayFabManager::Update() {
    if (leaderboardWaitsForMenu_) {
        ServeLeaderboardFlag();
    }
}

void FacebookAndPlayFabManager::OwnPictureArrived(const sdk::social::GraphResult& result) {
    FacebookUserPictureSprite =
        ImageUtils::CreateSprite(result.texture, {0, 0, PictureWidth, PictureHeight}, {0, 0});
    FacebookAndPlayFabManager& self = Instance(GetApp());
    if (self.leaderboardflag) {
        // Set before the attempt, so that a missing menu leaves the wait on for Update to repeat
        // each frame.
        self.leaderboardWaitsForMenu_ = true;
        self.ServeLeaderboardFlag();
    }
    if (self.shareflag) {
        self.shareflag = false;
        self.ShareOnFacebook();
    }
}

void FacebookAndPlayFabManager::ServeLeaderboardFlag() {
    // The flag may have been cleared during the wait; the wait then ends without opening anything.
    if (!leaderboardflag) {
        leaderboardWaitsForMenu_ = false;
        return;
    }
    engine::Object* menuObject = GetApp().GetSceneManager().Find("GameControllerMainMenu");
    auto* menu = menuObject != nullptr ? menuObject->GetComponent<GameControllerMainMenu>() : nullptr;
    if (menu == nullptr) {
        return;
    }
    // Both are cleared before the click, so one request opens the board once and a flag set again
    // by the click handler survives.
    leaderboardflag = false;
    leaderboardWaitsForMenu_ = false;
    menu->LeaderBoardButtonClicked();
}

void FacebookAndPlayFabManager::RateUS() {
    GetApp().GetWeb().OpenUrl(_storeUrl);
}

void FacebookAndPlayFabManager::FirebaseSelectEvent(const std::string& message, const std::string& id) {
    // Without an analytics service the event is dropped silently.
    if (auto* analytics = GetApp().FindService<sdk::analytics::AnalyticsService>()) {
        analytics->LogSelectContent(message, id);
    }
}

sdk::social::Social& FacebookAndPlayFabManager::Social() {
    return GetApp().Service<sdk::social::Social>();
}

sdk::backend::BackendClient& FacebookAndPlayFabManager::Backend() {
    return GetApp().Service<sdk::backend::BackendClient>();
}

}  // namespace tallyra
