/*
 * Keeps a value from 0 to 1 and shows it through the handle's anchors. Pointer input goes through
 * SetFromPointer to SetValue, which notifies only on a change, while SetValueWithoutNotify lets an
 * owner push a value without an echo. Update places the handle again, so a new size shows too.
 */
#include "engine/ui/Scrollbar.h"

#include <algorithm>

#include "engine/Object.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Scrollbar::SetValue(float value) {
    float cleaned = std::clamp(value, 0.0f, 1.0f);
    bool changed = cleaned != value_;
    value_ = cleaned;
    UpdateVisuals();
    if (changed && onValueChanged) {
        onValueChanged(value_);
    }
}

void Scrollbar::SetValueWithoutNotify(float value) {
    value_ = std::clamp(value, 0.0f, 1.0f);
    UpdateVisuals();
}

void Scrollbar::Update() {
    UpdateVisuals();
}

void Scrollbar::OnPointerDown(Vec2 point) {
    Selectable::OnPointerDown(point);
    SetFromPointer(point);
}

void Scrollbar::OnDrag(Vec2 point) {
    if (pressed_) {
        SetFromPointer(point);
    }
}

void Scrollbar::SetFromPointer(Vec2 point) {
    if (!IsInteractable()) {
        return;
    }
    auto* layout = GetObject().GetComponent<RectTransform>();
    if (layout == nullptr) {
        return;
    }
    Rect track = layout->ReferenceRect();
    // The handle centres on the pointer: on a 200 high track with size 0.2 the handle is 40 and
    // the travel 160, so a pointer 100 above the bottom gives (100 - 20) / 160 = 0.5.
    float handle = std::clamp(size, 0.0f, 1.0f) * track.height;
    float travel = track.height - handle;
    if (travel > 0) {
        SetValue((point.y - track.y - handle / 2) / travel);
    }
}

void Scrollbar::UpdateVisuals() {
    if (handleRect == nullptr) {
        return;
    }
    float share = std::clamp(size, 0.0f, 1.0f);
    float bottom = value_ * (1 - share);
    handleRect->anchorMin = {0, bottom};
    handleRect->anchorMax = {1, bottom + share};
}

}  // namespace engine
