#pragma once

#include <functional>

#include "engine/ui/Selectable.h"

namespace engine {

class RectTransform;

// A horizontal slider from minValue (left) to maxValue (right). Pressing or dragging over it sets the value
// from the pointer. It keeps `fillRect` spanning from the left to the value and centres `handleRect` on the
// value, through their anchors.
class Slider : public Selectable {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    std::function<void(float)> onValueChanged;
    RectTransform* fillRect = nullptr;
    RectTransform* handleRect = nullptr;

    float Value() const { return value_; }
    // Clamps (and rounds for wholeNumbers); onValueChanged runs when the value changed.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float NormalizedValue() const;
    void SetNormalizedValue(float fraction);

    void Start() override;
    void OnPointerDown(Vec2 point) override;
    void OnDrag(Vec2 point) override;
    bool WantsDrag() const override { return true; }

private:
    float Clean(float value) const;
    void UpdateVisuals();
    void SetFromPointer(Vec2 point);

    float value_ = 0;
};

}  // namespace engine
