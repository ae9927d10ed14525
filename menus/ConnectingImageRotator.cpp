#include "menus/ConnectingImageRotator.h"

#include "engine/Transform.h"

namespace tallyra {

// Degrees a frame: the spin follows the frame rate.
void ConnectingImageRotator::Update() {
    GetTransform().rotationZ += -2.5f;
}

}  // namespace tallyra
