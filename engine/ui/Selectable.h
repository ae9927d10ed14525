#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Image;

// What the pointer can act on: buttons, sliders, scrollbars, input fields. The UI event system gives a
// press to the topmost interactable one under the pointer (see Canvas for the order).
//
// The state tint is multiplied onto the target graphic's own colour when drawn; the graphic's `color` is
// left as the game set it.
class Selectable : public Component {
public:
    bool interactable = true;
    // Usually the Image on the same object.
    Image* targetGraphic = nullptr;
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    // The ring drawn around the control while it has the keyboard focus (see EventSystem::FocusShown).
    Color focusRingColor{1, 0.82f, 0.2f, 1};

    // Interactable, enabled and shown: what a player can use.
    bool IsInteractable() const;
    bool IsPressed() const { return pressed_; }
    Color StateTint() const;

    // Pointer handling, called by the UI event system in reference units. `over` tells whether the release
    // happened over this element.
    virtual void OnPointerDown(Vec2 point) { pressed_ = true; }
    virtual void OnDrag(Vec2 point) {}
    virtual void OnPointerUp(Vec2 point, bool over) { pressed_ = false; }
    // The press was taken over (by a scroll rect's drag): no click follows.
    virtual void OnPointerCancel() { pressed_ = false; }
    // Controls that follow a drag (sliders, scrollbars) keep the pointer; others give it to a scroll rect.
    virtual bool WantsDrag() const { return false; }

    // Both take the Image on the same object as the target graphic when none was wired.
    void Awake() override;
    void Start() override;

protected:
    bool pressed_ = false;
};

}  // namespace engine
