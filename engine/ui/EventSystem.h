#pragma once

#include <vector>

#include "engine/ComponentRef.h"
#include "engine/Math.h"

namespace engine {

class App;
class Canvas;
class Object;
class Overlay;
class ScrollRect;
class Selectable;

// Routes the pointer to the UI: a press lands on the topmost shown picture or control under it and goes to
// that element's control (its own, or its nearest parent's) when that is interactable, and otherwise
// nowhere; a release over the same control clicks it. The wheel and drags go to the scroll rect the press
// landed in. A shown Overlay takes every press beneath it. Runs in the App's input step, so click handlers
// run there. Layout and hit testing only: drawing is the renderer's.
//
// Keyboard focus: the control last pressed, or reached with Tab (the next reachable button or input field in
// draw order; Shift+Tab the one before), has the focus; a field reached so takes the keyboard with its text
// selected, and Tab leaves a field that has it. Return presses the focused button when it is shown,
// interactable and topmost at its centre, but not while an input field has the keyboard (Return there ends
// the edit and submits). The focus
// shows (the renderer rings the control) once a key has moved or used it, until the pointer is pressed.
// While an overlay is shown, Escape goes to the topmost one and keys are not allowed beneath it (Input).
class EventSystem {
public:
    explicit EventSystem(App& app);

    // Active canvases of the loaded scenes in draw order (last drawn is on top).
    std::vector<Canvas*> CanvasesInDrawOrder() const;
    // Active objects under the canvases in draw order, depth first.
    std::vector<Object*> ElementsInDrawOrder() const;
    // The element a press at the point lands on: the topmost shown picture or control whose rectangle holds
    // the point and is not clipped there; null when there is none, or when an overlay is above it.
    Object* RaycastElement(Vec2 point) const;
    // The control that element's press goes to (its own or its nearest parent's) when it is interactable;
    // null otherwise.
    Selectable* RaycastSelectable(Vec2 point) const;
    // The scroll rect that a press at the point lands in; null otherwise.
    ScrollRect* RaycastScrollRect(Vec2 point) const;
    // The topmost shown overlay, or null.
    Overlay* TopOverlay() const;
    // Called by every overlay when it wakes.
    void AddOverlay(Overlay& overlay);
    // Whether the point lies inside every RectMask above the object.
    static bool InsideMasks(const Object& object, Vec2 point);
    // The control with the keyboard focus, or null (gone, or never set).
    Selectable* Focused() const { return focused_.Get(); }
    // Whether the focused control is to be drawn with its focus ring.
    bool FocusShown() const { return focusShown_ && focused_; }
    void SetFocused(Selectable* control, bool shown = false);

    // The App's input step.
    void Process();

private:
    void PointerDown(Vec2 point);
    void PointerMove(Vec2 point);
    void PointerUp(Vec2 point);
    void Wheel(float steps);
    void Keys();
    // Tab: the focus to the next reachable button or field (the one before with `back`).
    void MoveFocus(bool back);
    // Interactable and the topmost control at its own centre: what a click there would reach.
    bool Reachable(const Selectable& control) const;

    App& app_;
    ComponentRef<Selectable> pressed_;
    ComponentRef<Selectable> focused_;
    ComponentRef<ScrollRect> dragging_;
    ComponentRef<ScrollRect> scrollCandidate_;
    // Every overlay that may show; the UI tree is searched for the topmost only while one of them does.
    mutable std::vector<ComponentRef<Overlay>> overlays_;
    bool focusShown_ = false;
    Vec2 pressPoint_;
    Vec2 lastPoint_;
};

}  // namespace engine
