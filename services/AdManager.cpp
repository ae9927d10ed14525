#include "services/AdManager.h"

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace tallyra {

void AdManager::Awake() {
    MonoSingleton::Awake();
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
    interstitial_->SetPresenter([this](const std::shared_ptr<engine::Sprite>& advert, std::function<void()> close) {
        if (advertImage != nullptr) {
            advertImage->sprite = advert;
        }
        if (closeButton != nullptr) {
            closeButton->onClick = [this, close] {
                if (advertPanel != nullptr) {
                    advertPanel->SetActive(false);
                }
                close();
            };
        }
        if (advertPanel != nullptr) {
            advertPanel->SetActive(true);
        }
    });
    interstitial_->onClosed = [this] { RequestInterstitial(); };
    interstitial_->onFailedToLoad = [this](const std::string&) { RequestInterstitial(); };
    RequestInterstitial();
}

void AdManager::Update() {
    if (interstitial_ != nullptr) {
        interstitial_->Update(GetApp().GetTime().Now());
    }
}

void AdManager::RequestInterstitial() { interstitial_->Load(interstitialUnitId); }

void AdManager::ShowInterstitial() {
    if (interstitial_ == nullptr || !interstitial_->Show()) {
        GetApp().GetLog().Info("Interstitial is not ready yet");
    }
}

}  // namespace tallyra
