/*
 * Resolves UI layouts on demand by walking up the parent chain. Place does the recursive work, and
 * the size, scale and rectangle getters each return one part of its result. Nothing is cached, so
 * a changed anchor or scale shows in the next call.
 */
#include "engine/ui/RectTransform.h"

#include "engine/Object.h"
#include "engine/ui/Canvas.h"

namespace engine {

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
}

RectTransform::Placement RectTransform::Place(const Object& object) {
    Placement parent;
    if (object.GetComponent<Canvas>() != nullptr || object.Parent() == nullptr) {
        // A canvas (or any root) is the whole reference layout.
        parent = {Canvas::ReferenceRect(), {1, 1}, Canvas::kReferenceSize};
        // A canvas returns before its own anchors, position and scale are read; a root without a
        // Canvas goes on to apply its own.
        if (object.GetComponent<Canvas>() != nullptr) {
            return parent;
        }
    } else {
        parent = Place(*object.Parent());
    }
    const auto* layout = object.GetComponent<RectTransform>();
    if (layout == nullptr) {
        return parent;
    }
    Vec2 anchorLow = layout->anchorMin * parent.localSize;
    Vec2 anchorHigh = layout->anchorMax * parent.localSize;
    Vec2 size = (anchorHigh - anchorLow) + layout->sizeDelta;
    Vec2 pivotLocal = anchorLow + (anchorHigh - anchorLow) * layout->pivot + layout->anchoredPosition +
                      object.transform.localPosition.XY();
    Vec2 scale = parent.scale * object.transform.localScale.XY();
    // Offsets scale with the parent only, while the object's own scale grows it around its pivot.
    // In an unscaled 1000 by 500 parent at the origin, a centred 100 by 100 element at scale 2 has
    // its pivot at (500, 250) and its corner at (400, 150).
    Vec2 pivotWorld = parent.rect.Min() + pivotLocal * parent.scale;
    Vec2 worldSize = size * scale;
    Vec2 corner = pivotWorld - worldSize * layout->pivot;
    return {{corner.x, corner.y, worldSize.x, worldSize.y}, scale, size};
}

Rect RectTransform::ReferenceRect() const {
    return Place(GetObject()).rect;
}

Rect RectTransform::ScreenRect(Vec2 screenPixels) const {
    return Canvas::ReferenceToScreen(ReferenceRect(), screenPixels);
}

Vec2 RectTransform::LocalSize() const {
    return Place(GetObject()).localSize;
}

Vec2 RectTransform::WorldScale() const {
    return Place(GetObject()).scale;
}

Canvas* RectTransform::GetCanvas() const {
    for (const Object* at = &GetObject(); at != nullptr; at = at->Parent()) {
        if (auto* canvas = at->GetComponent<Canvas>()) {
            return canvas;
        }
    }
    return nullptr;
}

}  // namespace engine
