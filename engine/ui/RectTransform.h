#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Canvas;

// The layout of a UI element inside its parent's rectangle, in reference units.
//
// The anchors are fractions of the parent's rectangle (0,0 its bottom-left, 1,1 its top-right). With both
// anchors at one point the element has the size `sizeDelta` and its pivot sits `anchoredPosition` away from
// that point; with anchors apart, the element spans them, grown by `sizeDelta`. The pivot (fractions of the
// element itself) is the point that the object's transform scales around; the transform's localPosition is
// added to the anchored position. A parent without a RectTransform passes its own rectangle through; a
// Canvas is the whole reference layout.
class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};

    // Anchors on the parent's corners and no size difference: the element covers its parent.
    void Stretch();

    // The element's rectangle on the reference layout, with the scales and offsets of the element and its
    // ancestors applied (rotation is not).
    Rect ReferenceRect() const;
    // The same in pixels for a screen of that size (x, y: the top-left corner).
    Rect ScreenRect(Vec2 screenPixels) const;
    // The element's size before any scale.
    Vec2 LocalSize() const;
    // The product of the localScale of the element and its ancestors.
    Vec2 WorldScale() const;
    // The nearest Canvas on the element or above it; null when it is not under one.
    Canvas* GetCanvas() const;

    struct Placement {
        Rect rect;
        Vec2 scale{1, 1};
        Vec2 localSize;
    };
    // Rectangle, accumulated scale and unscaled size of any object, RectTransform or not.
    static Placement Place(const Object& object);
};

}  // namespace engine
