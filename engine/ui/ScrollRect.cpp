/*
 * Scrolls by moving the content's anchoredPosition, where the offset itself is kept: y runs from 0
 * at the top up to MaxOffset, x from 0 at the left down to minus MaxOffset. The vertical setter
 * and ScrollBy change it, then refresh the scrollbar and run onValueChanged if it moved. Start
 * links the scrollbar back to the vertical setter, and syncing_ breaks the loop between the two.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>

#include "engine/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"

namespace engine {

namespace {
const RectTransform* ViewOf(const ScrollRect& scroll) {
    return scroll.viewport != nullptr ? scroll.viewport : scroll.GetObject().GetComponent<RectTransform>();
}
}  // namespace

Rect ScrollRect::ViewRect() const {
    return RectTransform::Place(viewport != nullptr ? viewport->GetObject() : GetObject()).rect;
}

// Compares unscaled sizes: content 1000 high in a 400 high view can move 600, and content that
// fits can move 0.
Vec2 ScrollRect::MaxOffset() const {
    const RectTransform* view = ViewOf(*this);
    if (content == nullptr || view == nullptr) {
        return {};
    }
    Vec2 contentSize = content->LocalSize();
    Vec2 viewSize = view->LocalSize();
    return {std::max(0.0f, contentSize.x - viewSize.x), std::max(0.0f, contentSize.y - viewSize.y)};
}

float ScrollRect::VerticalNormalizedPosition() const {
    float range = MaxOffset().y;
    if (content == nullptr || range <= 0) {
        return 1;
    }
    // An offset of 150 in a range of 600 gives 0.75.
    return 1 - std::clamp(content->anchoredPosition.y / range, 0.0f, 1.0f);
}

void ScrollRect::SetVerticalNormalizedPosition(float position) {
    if (content == nullptr) {
        return;
    }
    float before = content->anchoredPosition.y;
    content->anchoredPosition.y = (1 - std::clamp(position, 0.0f, 1.0f)) * MaxOffset().y;
    if (content->anchoredPosition.y != before) {
        SyncScrollbar();
        if (onValueChanged) {
            onValueChanged({HorizontalNormalizedPosition(), VerticalNormalizedPosition()});
        }
    }
}

float ScrollRect::HorizontalNormalizedPosition() const {
    float range = MaxOffset().x;
    if (content == nullptr || range <= 0) {
        return 0;
    }
    return std::clamp(-content->anchoredPosition.x / range, 0.0f, 1.0f);
}

void ScrollRect::SetHorizontalNormalizedPosition(float position) {
    if (content == nullptr) {
        return;
    }
    float before = content->anchoredPosition.x;
    content->anchoredPosition.x = -std::clamp(position, 0.0f, 1.0f) * MaxOffset().x;
    if (content->anchoredPosition.x != before && onValueChanged) {
        onValueChanged({HorizontalNormalizedPosition(), VerticalNormalizedPosition()});
    }
}

void ScrollRect::ScrollBy(Vec2 delta) {
    if (content == nullptr) {
        return;
    }
    // The delta is divided by the accumulated scale, so 10 at scale 0.5 changes the offset by 20;
    // a zero scale is skipped to avoid dividing by it.
    Vec2 scale = content->WorldScale();
    Vec2 before = content->anchoredPosition;
    if (vertical && scale.y != 0) {
        content->anchoredPosition.y += delta.y / scale.y;
    }
    if (horizontal && scale.x != 0) {
        content->anchoredPosition.x += delta.x / scale.x;
    }
    Clamp();
    // Compared after the clamp, so pushing on against an end notifies nobody.
    if (content->anchoredPosition != before) {
        SyncScrollbar();
        if (onValueChanged) {
            onValueChanged({HorizontalNormalizedPosition(), VerticalNormalizedPosition()});
        }
    }
}

// Callers must have checked that content is set. MaxOffset is never negative, which keeps each low
// bound at or below its high one, as std::clamp requires.
void ScrollRect::Clamp() {
    Vec2 range = MaxOffset();
    content->anchoredPosition.y = std::clamp(content->anchoredPosition.y, 0.0f, range.y);
    content->anchoredPosition.x = std::clamp(content->anchoredPosition.x, -range.x, 0.0f);
}

void ScrollRect::SyncScrollbar() {
    if (verticalScrollbar == nullptr || content == nullptr || syncing_) {
        return;
    }
    const RectTransform* view = ViewOf(*this);
    float contentHeight = content->LocalSize().y;
    if (view != nullptr && contentHeight > 0) {
        verticalScrollbar->size = std::clamp(view->LocalSize().y / contentHeight, 0.0f, 1.0f);
    }
    verticalScrollbar->SetValueWithoutNotify(VerticalNormalizedPosition());
}

void ScrollRect::Start() {
    if (verticalScrollbar != nullptr && !verticalScrollbar->onValueChanged) {
        verticalScrollbar->onValueChanged = [this](float value) {
            // While this is set SyncScrollbar returns at once, so the scrollbar is not rewritten
            // in the middle of its own callback.
            syncing_ = true;
            SetVerticalNormalizedPosition(value);
            syncing_ = false;
        };
    }
}

void ScrollRect::Update() {
    if (content == nullptr) {
        return;
    }
    // The content or view may have changed size since the last frame; this correction does not run
    // onValueChanged.
    Clamp();
    SyncScrollbar();
}

}  // namespace engine
