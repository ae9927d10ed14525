/*
 * Runs a full-screen advert over the paused game and keeps the next one loading. Awake creates the
 * interstitial, Start wires its callbacks and the buttons before asking for the first load, and
 * Update passes it the time. The presenter stores the close action in close_, which doubles as the
 * mark that an advert shows. CloseAdvert uses that action up, and a closed advert or a failed load
 * leads to a new request.
 */
#include "services/AdManager.h"

#include <utility>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/Web.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Overlay.h"

namespace tallyra {

void AdManager::Awake() {
    MonoSingleton::Awake();
    // A duplicate leaves before interstitial_ is created, which is why Update and ShowInterstitial
    // test it for null.
    if (IsDuplicate()) {
        return;
    }
    GetApp().GetSceneManager().DontDestroyOnLoad(GetObject());
    interstitial_ = std::make_unique<sdk::ads::Interstitial>(GetApp().GetLog());
    if (advertPanel != nullptr) {
        advertPanel->SetActive(false);
    }
}

void AdManager::Start() {
    if (IsDuplicate()) {
        return;
    }
    interstitial_->Initialize(applicationId);
    interstitial_->SetHouseAdvert(houseAdvert);
    // The advert covers the whole screen, and the game beneath it stands still until it closes, as a phone
    // game does under a full-screen advert: no countdown, opponent or sequence moves behind it.
    interstitial_->SetPresenter(
        [this](const std::shared_ptr<engine::Sprite>& advert, std::function<void()> close) {
            if (advertImage != nullptr) {
                advertImage->sprite = advert;
            }
            close_ = std::move(close);
            if (advertPanel != nullptr) {
                advertPanel->SetActive(true);
            }
            GetApp().SetPaused(true);
        });
    if (closeButton != nullptr) {
        closeButton->onClick = [this] { CloseAdvert(); };
    }
    // Escape, the phone's back key, closes the advert as its close button does.
    if (auto* overlay = advertPanel != nullptr ? advertPanel->GetComponent<engine::Overlay>() : nullptr) {
        overlay->onBack = [this] { CloseAdvert(); };
    }
    if (playButton != nullptr) {
        playButton->onClick = [this] { PlayClicked(); };
    }
    interstitial_->onClosed = [this] { RequestInterstitial(); };
    interstitial_->onFailedToLoad = [this](const std::string&) { RequestInterstitial(); };
    RequestInterstitial();
}

void AdManager::Update() {
    if (interstitial_ != nullptr) {
        interstitial_->Update(GetApp().GetTime().Now());
    }
}

void AdManager::CloseAdvert() {
    if (!close_) {
        return;
    }
    if (advertPanel != nullptr) {
        advertPanel->SetActive(false);
    }
    GetApp().SetPaused(false);
    // close_ is emptied before its action runs, so a nested CloseAdvert returns at once. The panel
    // and the pause are undone first, so an advert presented from within the action would keep its
    // own.
    std::exchange(close_, nullptr)();
}

void AdManager::PlayClicked() {
    if (close_ && !advertUrl.empty()) {
        GetApp().GetWeb().OpenUrl(advertUrl);
    }
}

void AdManager::OnDestroy() {
    // Lifts the pause when the manager goes while an advert shows, since CloseAdvert can no longer
    // do it; the close action is not run.
    if (close_) {
        GetApp().SetPaused(false);
    }
}

void AdManager::RequestInterstitial() {
    interstitial_->Load(interstitialUnitId);
}

void AdManager::ShowInterstitial() {
    if (interstitial_ == nullptr || !interstitial_->Show()) {
        GetApp().GetLog().Info("Interstitial is not ready yet");
    }
}

}  // namespace tallyra
