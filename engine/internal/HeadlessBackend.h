#pragma once

#include "engine/Backend.h"

namespace engine::internal {

// No window and no events of its own: input comes only from simulation. Draws nothing unless asked for a
// capture.
class HeadlessBackend : public Backend {
public:
    HeadlessBackend(int width, int height) : size_{static_cast<float>(width), static_cast<float>(height)} {}
    Vec2 ScreenSize() const override { return size_; }

private:
    Vec2 size_;
};

}  // namespace engine::internal
