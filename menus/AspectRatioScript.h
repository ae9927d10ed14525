#pragma once

#include "engine/Component.h"

namespace engine {
class Camera;
}

namespace tallyra {

// Keeps the horizontal extent of the camera on its object the same on every screen shape: the scene is laid
// out for `targetAspect` (width over height); a narrower screen gets a taller view, a wider one a shorter.
class AspectRatioScript : public engine::Component {
public:
    void Start() override;
    void Update() override;

    float targetAspect = 0.5625f;
    // The camera's view size as the scene set it, recorded at start.
    float tempOrthographicSize = 0;

private:
    void Fit();

    engine::Camera* camera_ = nullptr;
};

}  // namespace tallyra
