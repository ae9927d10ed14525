/*
 * Runs one advert through idle, loading, loaded and showing. Load and Show only change the state
 * or hand the picture to the presenter; Update moves it on and fires the callbacks, so no answer
 * arrives inside the call that caused it.
 */
#include "sdk/ads/Interstitial.h"

#include "engine/Log.h"

namespace sdk::ads {

Interstitial::Interstitial(engine::Log& log) : log_(log) {}

void Interstitial::Initialize(const std::string& applicationId) {
    applicationId_ = applicationId;
}

void Interstitial::Load(const std::string& unitId) {
    if (state_ == State::Showing) {
        return;
    }
    unitId_ = unitId;
    state_ = State::Loading;
}

bool Interstitial::Show() {
    if (state_ != State::Loaded || !presenter_) {
        return false;
    }
    if (advert_ == nullptr) {
        advert_ = picture_();
    }
    if (advert_ == nullptr) {
        state_ = State::Idle;
        log_.Warning("Interstitial " + unitId_ + " has no picture to show");
        return false;
    }
    state_ = State::Showing;
    presenter_(advert_, [this] { closedPending_ = true; });
    return true;
}

void Interstitial::Update(double now) {
    if (closedPending_) {
        closedPending_ = false;
        // The state changes before the callback, so a Load made in onClosed is accepted and
        // handled further down in this same Update.
        state_ = State::Idle;
        if (onClosed) {
            onClosed();
        }
    }
    if (state_ != State::Loading) {
        return;
    }
    if (picture_ && !applicationId_.empty()) {
        state_ = State::Loaded;
        if (onLoaded) {
            onLoaded();
        }
        return;
    }
    // After a failure at 5 s, the next is reported from 15 s on; until then the state stays
    // Loading. The initial -10 lets a first failure at time 0 through.
    if (now - lastFailure_ < kRetrySpacing) {
        return;
    }
    lastFailure_ = now;
    state_ = State::Idle;
    const std::string reason = applicationId_.empty() ? "not initialised" : "no advert to show";
    log_.Warning("Interstitial " + unitId_ + " failed to load: " + reason);
    if (onFailedToLoad) {
        onFailedToLoad(reason);
    }
}

}  // namespace sdk::ads
