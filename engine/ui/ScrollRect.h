#pragma once

#include <functional>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class RectTransform;
class Scrollbar;

// Scrolls `content` inside `viewport` (its own rectangle when null; give the viewport a RectMask to clip).
// The content should be anchored at the viewport's top-left with its pivot there, as rows of a list are.
// The wheel over the viewport scrolls by `scrollSensitivity` units a step; dragging moves the content with
// the pointer (a drag that starts on a button takes the press from it). Normalized positions run from 0 to 1:
// vertically 1 is the top, horizontally 0 the left edge.
class ScrollRect : public Component {
public:
    RectTransform* content = nullptr;
    RectTransform* viewport = nullptr;
    bool vertical = true;
    bool horizontal = false;
    float scrollSensitivity = 60;
    Scrollbar* verticalScrollbar = nullptr;
    std::function<void(Vec2)> onValueChanged;

    float VerticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float position);
    float HorizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float position);
    // Moves the content by that many reference units, kept within its range.
    void ScrollBy(Vec2 delta);

    // The rectangle that the wheel and drags act on.
    Rect ViewRect() const;

    // Wires the scrollbar back to the scroll rect when its onValueChanged is free.
    void Start() override;
    void Update() override;

private:
    Vec2 MaxOffset() const;
    void Clamp();
    void SyncScrollbar();

    bool syncing_ = false;
};

}  // namespace engine
