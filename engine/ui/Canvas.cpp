/*
 * Maps points and rectangles between screen pixels, with y down, and reference units, with y up,
 * using one scale for both axes and centring the reference area.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

namespace engine {

namespace {
Vec2 Offset(Vec2 screen, float scale) {
    return {(screen.x - Canvas::kReferenceSize.x * scale) / 2,
            (screen.y - Canvas::kReferenceSize.y * scale) / 2};
}
}  // namespace

float Canvas::ScaleFactor(Vec2 screenPixels) {
    // The smaller ratio lets the whole area fit; Offset splits the space left on the other axis.
    return std::min(screenPixels.x / kReferenceSize.x, screenPixels.y / kReferenceSize.y);
}

Vec2 Canvas::ReferenceToScreen(Vec2 point, Vec2 screenPixels) {
    float scale = ScaleFactor(screenPixels);
    Vec2 offset = Offset(screenPixels, scale);
    return {offset.x + point.x * scale, screenPixels.y - (offset.y + point.y * scale)};
}

Vec2 Canvas::ScreenToReference(Vec2 pixel, Vec2 screenPixels) {
    float scale = ScaleFactor(screenPixels);
    // A screen with a zero side would otherwise divide by zero.
    if (scale <= 0) {
        return {};
    }
    Vec2 offset = Offset(screenPixels, scale);
    return {(pixel.x - offset.x) / scale, (screenPixels.y - pixel.y - offset.y) / scale};
}

Rect Canvas::ReferenceToScreen(Rect rect, Vec2 screenPixels) {
    float scale = ScaleFactor(screenPixels);
    // With y up, the rectangle's top edge is y + height.
    Vec2 topLeft = ReferenceToScreen(Vec2{rect.x, rect.y + rect.height}, screenPixels);
    return {topLeft.x, topLeft.y, rect.width * scale, rect.height * scale};
}

}  // namespace engine
