#pragma once

#include <functional>

#include "engine/ui/Selectable.h"

namespace engine {

class RectTransform;

// A vertical scrollbar: `Value()` 0 at the bottom, 1 at the top; `size` is the handle's share of the track.
// It keeps `handleRect` placed through its anchors; dragging over the track moves the value.
class Scrollbar : public Selectable {
public:
    float size = 0.2f;
    std::function<void(float)> onValueChanged;
    RectTransform* handleRect = nullptr;

    float Value() const { return value_; }
    void SetValue(float value);
    void SetValueWithoutNotify(float value);

    void Update() override;
    void OnPointerDown(Vec2 point) override;
    void OnDrag(Vec2 point) override;
    bool WantsDrag() const override { return true; }

private:
    void SetFromPointer(Vec2 point);
    void UpdateVisuals();

    float value_ = 1;
};

}  // namespace engine
