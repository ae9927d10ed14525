/*
 * Turns each frame's input into calls on the UI. Hit tests rebuild a flat list of the active
 * objects in draw order and walk it from the end, so the first match is the topmost, and an
 * overlay met on the way stops the search. Process feeds the queued pointer events through press,
 * move and release, which share pressed_, scrollCandidate_ and dragging_, and then handles the
 * wheel and the keys. A press begins on a control and may turn into a drag of a scroll rect, which
 * cancels the press. Presses, Tab and SetFocused set the focus that Return acts on.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Overlay.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

namespace engine {

namespace {

// How far (reference units) a press may move before a scroll rect takes it as a drag.
constexpr float kDragThreshold = 20;

// Stops at the first enabled canvas on a branch, so one nested inside another is not listed by
// itself: CollectActive gathers its elements with the outer one's, and none appears twice. A
// disabled canvas is passed through and its children are searched.
void CollectCanvases(Object& object, std::vector<Canvas*>& out) {
    if (!object.ActiveSelf() || object.DestroyRequested()) {
        return;
    }
    if (auto* canvas = object.GetComponent<Canvas>(); canvas != nullptr && canvas->enabled) {
        out.push_back(canvas);
        return;
    }
    for (Object* child : object.Children()) {
        CollectCanvases(*child, out);
    }
}

// Puts a parent before its children, so a walk from the end meets the child first. An inactive
// object takes its whole subtree out with it.
void CollectActive(Object& object, std::vector<Object*>& out) {
    if (!object.ActiveSelf() || object.DestroyRequested()) {
        return;
    }
    out.push_back(&object);
    for (Object* child : object.Children()) {
        CollectActive(*child, out);
    }
}

}  // namespace

EventSystem::EventSystem(App& app) : app_(app) {}

std::vector<Canvas*> EventSystem::CanvasesInDrawOrder() const {
    std::vector<Canvas*> canvases;
    for (Scene* scene : app_.GetSceneManager().LoadedScenes()) {
        for (Object* root : scene->RootObjects()) {
            CollectCanvases(*root, canvases);
        }
    }
    // Stable, so canvases of equal sortOrder keep their scene and hierarchy order: orders 1, 0, 0
    // come out as second, third, first.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    return canvases;
}

std::vector<Object*> EventSystem::ElementsInDrawOrder() const {
    std::vector<Object*> elements;
    for (Canvas* canvas : CanvasesInDrawOrder()) {
        CollectActive(canvas->GetObject(), elements);
    }
    return elements;
}

bool EventSystem::InsideMasks(const Object& object, Vec2 point) {
    for (const Object* above = object.Parent(); above != nullptr; above = above->Parent()) {
        if (above->GetComponent<RectMask>() != nullptr &&
            !RectTransform::Place(*above).rect.Contains(point)) {
            return false;
        }
    }
    return true;
}

namespace {

// Whether a press can land on the element: a shown picture or an enabled control.
bool CatchesPointer(const Object& element) {
    // IsInteractable is not asked here: a greyed control still catches the press and keeps it from
    // what lies beneath.
    if (auto* control = element.GetComponent<Selectable>(); control != nullptr && control->enabled) {
        return true;
    }
    auto* image = element.GetComponent<Image>();
    return image != nullptr && image->enabled && image->raycastTarget;
}

bool IsOverlay(const Object& element) {
    auto* overlay = element.GetComponent<Overlay>();
    return overlay != nullptr && overlay->enabled;
}

bool Under(const Object& element, Vec2 point) {
    return element.GetComponent<RectTransform>() != nullptr &&
           RectTransform::Place(element).rect.Contains(point) && EventSystem::InsideMasks(element, point);
}

}  // namespace

Object* EventSystem::RaycastElement(Vec2 point) const {
    auto elements = ElementsInDrawOrder();
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (CatchesPointer(**it) && Under(**it, point)) {
            return *it;
        }
        // An overlay's own elements are drawn after it and so came first.
        if (IsOverlay(**it)) {
            return nullptr;
        }
    }
    return nullptr;
}

Selectable* EventSystem::RaycastSelectable(Vec2 point) const {
    for (Object* at = RaycastElement(point); at != nullptr; at = at->Parent()) {
        if (auto* control = at->GetComponent<Selectable>(); control != nullptr && control->enabled) {
            // The nearest enabled control decides. When it is not interactable the press ends here
            // instead of climbing to a control further up.
            return control->IsInteractable() ? control : nullptr;
        }
    }
    return nullptr;
}

ScrollRect* EventSystem::RaycastScrollRect(Vec2 point) const {
    auto elements = ElementsInDrawOrder();
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        Object& element = **it;
        auto* scroll = element.GetComponent<ScrollRect>();
        // A scroll rect reached before anything that catches the pointer takes the point on its
        // bare background, with no picture needed there.
        if (scroll != nullptr && scroll->enabled && scroll->ViewRect().Contains(point) &&
            InsideMasks(element, point)) {
            return scroll;
        }
        if (CatchesPointer(element) && Under(element, point)) {
            // A press on a row lands in the list that holds it, and on anything else in no list.
            for (Object* above = element.Parent(); above != nullptr; above = above->Parent()) {
                auto* holder = above->GetComponent<ScrollRect>();
                // Masks need no second test: Under has checked all those above the element, and
                // they include the ones above the holder.
                if (holder != nullptr && holder->enabled && holder->ViewRect().Contains(point)) {
                    return holder;
                }
            }
            return nullptr;
        }
        if (IsOverlay(element)) {
            return nullptr;
        }
    }
    return nullptr;
}

void EventSystem::AddOverlay(Overlay& overlay) {
    overlays_.emplace_back(overlay);
}

Overlay* EventSystem::TopOverlay() const {
    // Must come before the test below, which dereferences each reference. The list is mutable so
    // that this const query can drop overlays that are gone.
    std::erase_if(overlays_, [](const ComponentRef<Overlay>& overlay) { return !overlay; });
    if (std::none_of(overlays_.begin(), overlays_.end(),
                     [](const ComponentRef<Overlay>& overlay) { return overlay->IsActiveAndEnabled(); })) {
        return nullptr;
    }
    auto elements = ElementsInDrawOrder();
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (IsOverlay(**it)) {
            return (*it)->GetComponent<Overlay>();
        }
    }
    return nullptr;
}

void EventSystem::Process() {
    Input& input = app_.GetInput();
    for (const PointerEvent& event : input.PointerEvents()) {
        switch (event.kind) {
            case PointerEventKind::Down:
                PointerDown(event.position);
                break;
            case PointerEventKind::Move:
                PointerMove(event.position);
                break;
            case PointerEventKind::Up:
                PointerUp(event.position);
                break;
        }
    }
    if (input.WheelDelta() != 0) {
        Wheel(input.WheelDelta());
    }
    // Keys come last, so Tab and Return start from the focus that this frame's presses left.
    Keys();
}

void EventSystem::SetFocused(Selectable* control, bool shown) {
    focused_ = ComponentRef<Selectable>(control);
    focusShown_ = shown;
}

bool EventSystem::Reachable(const Selectable& control) const {
    if (!control.IsInteractable()) {
        return false;
    }
    // Only the centre counts: a button 100 high with its lower 60 clipped by a mask has its centre
    // at 50, inside the clipped part, and is passed over.
    const Vec2 centre = RectTransform::Place(control.GetObject()).rect.Center();
    return RaycastSelectable(centre) == &control;
}

void EventSystem::Keys() {
    Input& input = app_.GetInput();
    // An overlay takes the keys of the frame: Escape is its alone, and the screen beneath sees none.
    Overlay* overlay = TopOverlay();
    // Set every frame in both directions, so the cover is lifted in the first frame without an
    // overlay.
    input.SetCovered(overlay != nullptr);
    if (overlay != nullptr && input.GetKeyDown(Key::Escape)) {
        input.Consume(Key::Escape);
        if (overlay->onBack) {
            overlay->onBack();
        }
    }
    // Handled before the input field check below, since Tab has to work while a field has the
    // keyboard.
    if (input.GetKeyDown(Key::Tab)) {
        input.Consume(Key::Tab);
        MoveFocus(input.GetKey(Key::Shift));
    }
    // Return belongs to the field then, which handles it in its own Edit.
    if (input.FocusedInputField() != nullptr) {
        return;
    }
    if (input.GetKeyDown(Key::Return)) {
        auto* button = dynamic_cast<Button*>(focused_.Get());
        if (button != nullptr && Reachable(*button)) {
            // Set before Press, so that if the press leads to a SetFocused call, that call has the
            // last word on the ring.
            focusShown_ = true;
            button->Press();
        }
    }
}

void EventSystem::MoveFocus(bool back) {
    Input& input = app_.GetInput();
    std::vector<Selectable*> order;
    for (Object* element : ElementsInDrawOrder()) {
        Selectable* control = element->GetComponent<Button>();
        if (control == nullptr) {
            control = element->GetComponent<InputField>();
        }
        // Each test gathers and searches the elements again, so the cost grows with controls times
        // elements; it is paid only on a Tab press.
        if (control != nullptr && Reachable(*control)) {
            order.push_back(control);
        }
    }
    if (order.empty()) {
        return;
    }
    // The field being typed in goes before focused_, because InputField::Focus called from
    // elsewhere does not update focused_.
    InputField* typing = input.FocusedInputField();
    Selectable* from = typing != nullptr ? typing : focused_.Get();
    // No focus, or one no longer reachable, is not found, and the walk starts at an end. Otherwise
    // it wraps: with A, B, C, Tab from C gives A and Shift+Tab from A gives C.
    auto at = std::find(order.begin(), order.end(), from);
    Selectable* next = nullptr;
    if (at == order.end()) {
        next = back ? order.back() : order.front();
    } else if (back) {
        next = at == order.begin() ? order.back() : *(at - 1);
    } else {
        next = at + 1 == order.end() ? order.front() : *(at + 1);
    }
    // Ended first, so the old field's onEndEdit runs before the next field takes the keyboard.
    if (typing != nullptr) {
        typing->Unfocus();
    }
    focused_ = ComponentRef<Selectable>(next);
    focusShown_ = true;
    if (auto* field = dynamic_cast<InputField*>(next)) {
        // As on a desktop, a field reached with Tab has all its text selected.
        field->Focus();
        field->SelectAll();
    }
}

void EventSystem::PointerDown(Vec2 point) {
    Selectable* hit = RaycastSelectable(point);
    InputField* focused = app_.GetInput().FocusedInputField();
    if (focused != nullptr && focused != hit) {
        focused->Unfocus();
    }
    pressed_ = ComponentRef<Selectable>(hit);
    // A press on nothing drops the focus, so Return never reaches a button the player has moved away from.
    focused_ = ComponentRef<Selectable>(hit);
    focusShown_ = false;
    dragging_ = {};
    scrollCandidate_ = {};
    // A control that wants drags keeps them, so no scroll rect is noted that could take the press
    // away.
    if (hit == nullptr || !hit->WantsDrag()) {
        scrollCandidate_ = ComponentRef<ScrollRect>(RaycastScrollRect(point));
    }
    pressPoint_ = lastPoint_ = point;
    if (hit != nullptr) {
        hit->OnPointerDown(point);
    }
}

void EventSystem::PointerMove(Vec2 point) {
    if (!app_.GetInput().PointerHeld() && !pressed_ && !dragging_) {
        lastPoint_ = point;
        return;
    }
    // The distance is measured from the press and must exceed the threshold: a move of (12, 16) is
    // exactly 20 and stays a press, (15, 20) is 25 and becomes a drag.
    if (!dragging_ && scrollCandidate_ && (point - pressPoint_).Length() > kDragThreshold) {
        dragging_ = scrollCandidate_;
        if (Selectable* control = pressed_.Get()) {
            // The control is told and then forgotten, so the release after a drag clicks nothing.
            control->OnPointerCancel();
        }
        pressed_ = {};
    }
    if (ScrollRect* scroll = dragging_.Get()) {
        // Scrolls by the last step, not by the whole way from the press: pressed at y 100, moved
        // to 115 and then to 125, the list starts with a scroll of 10.
        scroll->ScrollBy(point - lastPoint_);
    } else if (Selectable* control = pressed_.Get()) {
        control->OnDrag(point);
    }
    lastPoint_ = point;
}

void EventSystem::PointerUp(Vec2 point) {
    if (Selectable* control = pressed_.Get()) {
        // The release is reported even away from the control; the flag tells whether it is still
        // topmost under the pointer.
        control->OnPointerUp(point, RaycastSelectable(point) == control);
    }
    pressed_ = {};
    dragging_ = {};
    scrollCandidate_ = {};
}

void EventSystem::Wheel(float steps) {
    if (ScrollRect* scroll = RaycastScrollRect(app_.GetInput().PointerPosition())) {
        // The sign turns: one positive step at a sensitivity of 30 scrolls by -30 in y.
        scroll->ScrollBy({0, -steps * scroll->scrollSensitivity});
    }
}

}  // namespace engine
