/*
 * Keeps a value within a range and mirrors it in the anchors of the fill and handle. Pointer input
 * becomes a fraction of the width, then a value in SetNormalizedValue, and ends in SetValue, which
 * notifies on a change. Values are stored only after passing through Clean.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/Object.h"
#include "engine/ui/RectTransform.h"

namespace engine {

float Slider::Clean(float value) const {
    // The bounds may be given in either order, as std::clamp needs the lower one first.
    float low = std::min(minValue, maxValue);
    float high = std::max(minValue, maxValue);
    value = std::clamp(value, low, high);
    return wholeNumbers ? std::round(value) : value;
}

void Slider::SetValue(float value) {
    float cleaned = Clean(value);
    bool changed = cleaned != value_;
    value_ = cleaned;
    UpdateVisuals();
    if (changed && onValueChanged) {
        onValueChanged(value_);
    }
}

void Slider::SetValueWithoutNotify(float value) {
    value_ = Clean(value);
    UpdateVisuals();
}

float Slider::NormalizedValue() const {
    // Equal bounds would divide by zero. A reversed range works: from 10 to 0, the value 7.5 gives
    // 0.25.
    return maxValue == minValue ? 0 : (value_ - minValue) / (maxValue - minValue);
}

void Slider::SetNormalizedValue(float fraction) {
    SetValue(minValue + (maxValue - minValue) * std::clamp(fraction, 0.0f, 1.0f));
}

void Slider::Start() {
    Selectable::Start();
    // Fits the initial value to the range set by now, without notifying: with minValue 5 and
    // maxValue 10, 0 becomes 5.
    SetValueWithoutNotify(value_);
}

void Slider::OnPointerDown(Vec2 point) {
    Selectable::OnPointerDown(point);
    SetFromPointer(point);
}

void Slider::OnDrag(Vec2 point) {
    if (pressed_) {
        SetFromPointer(point);
    }
}

void Slider::SetFromPointer(Vec2 point) {
    if (!IsInteractable()) {
        return;
    }
    auto* layout = GetObject().GetComponent<RectTransform>();
    if (layout == nullptr) {
        return;
    }
    Rect rect = layout->ReferenceRect();
    if (rect.width > 0) {
        SetNormalizedValue((point.x - rect.x) / rect.width);
    }
}

void Slider::UpdateVisuals() {
    float fraction = std::clamp(NormalizedValue(), 0.0f, 1.0f);
    if (fillRect != nullptr) {
        fillRect->anchorMin.x = 0;
        fillRect->anchorMax.x = fraction;
    }
    if (handleRect != nullptr) {
        // Both anchors meet at one x, so the handle keeps its own width.
        handleRect->anchorMin.x = fraction;
        handleRect->anchorMax.x = fraction;
    }
}

}  // namespace engine
