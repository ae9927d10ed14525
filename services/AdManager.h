#pragma once

#include <functional>
#include <memory>
#include <string>

#include "menus/MonoSingleton.h"
#include "sdk/ads/Interstitial.h"

namespace engine {
class Button;
class Image;
class Object;
class Sprite;
}  // namespace engine

namespace tallyra {

// The advert manager, on the object "AdManager": kept across scene loads, it keeps one interstitial loading
// and shows it when asked.
class AdManager : public MonoSingleton<AdManager> {
public:
    static constexpr const char* kClassName = "AdManager";

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Shows the loaded interstitial, or only logs "Interstitial is not ready yet". The game beneath it is
    // paused until it closes.
    void ShowInterstitial();
    // Closes the advert that shows (its close button, Escape); nothing when none shows.
    void CloseAdvert();
    // The advert's play button: opens the advertised page; the advert stays until it is closed.
    void PlayClicked();

    // Settings.
    std::string applicationId;
    std::string interstitialUnitId;
    // The house advert's picture, asked for when it first shows.
    sdk::ads::Interstitial::Picture houseAdvert;

    // The full-screen advert, wired by the scene: hidden until an advert shows. It covers the screen as an
    // overlay: nothing beneath it takes a press or a key, and Escape closes it.
    engine::Object* advertPanel = nullptr;
    engine::Image* advertImage = nullptr;
    engine::Button* closeButton = nullptr;
    // Over the picture's "play" button: opens `advertUrl`, the page the house advert offers.
    engine::Button* playButton = nullptr;
    std::string advertUrl;

    sdk::ads::Interstitial& GetInterstitial() { return *interstitial_; }

private:
    void RequestInterstitial();

    std::unique_ptr<sdk::ads::Interstitial> interstitial_;
    // Hands the close to the service; set while an advert shows.
    std::function<void()> close_;
};

}  // namespace tallyra
