#include "menus/imageRotator.h"

#include "engine/Transform.h"

namespace tallyra {

// Degrees a frame: the spin follows the frame rate.
void imageRotator::Update() {
    GetTransform().rotationZ += 0.5f;
}

}  // namespace tallyra
