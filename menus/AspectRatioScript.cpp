/*
 * Rescales an orthographic camera every frame from the size recorded in Start, so a window resize
 * or rotation is followed at once.
 */
#include "menus/AspectRatioScript.h"

#include "engine/App.h"
#include "engine/Camera.h"
#include "engine/Object.h"

namespace tallyra {

void AspectRatioScript::Start() {
    camera_ = GetObject().GetComponent<engine::Camera>();
    if (camera_ != nullptr) {
        tempOrthographicSize = camera_->orthographicSize;
    }
    Fit();
}

void AspectRatioScript::Update() {
    Fit();
}

void AspectRatioScript::Fit() {
    const engine::Vec2 screen = GetApp().ScreenSize();
    if (camera_ == nullptr || screen.y <= 0 || targetAspect <= 0) {
        return;
    }
    const float aspect = screen.x / screen.y;
    // Starts from the recorded size, so repeated calls don't compound. With size 5 and target
    // 0.5625, a screen of aspect 0.5 gets 5.625, and the half-width stays 5.625 * 0.5 = 2.8125.
    camera_->orthographicSize = tempOrthographicSize / (aspect / targetAspect);
}

}  // namespace tallyra
