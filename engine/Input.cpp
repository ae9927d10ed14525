/*
 * Collects input events from the platform and from simulated calls in one queue and turns them
 * into the state of a single frame. The event methods only append to queue_; BeginFrame clears
 * what belongs to the last frame and then replays the queue in order. Held keys, the pointer
 * position and the focused field carry over from frame to frame.
 */
#include "engine/Input.h"

#include "engine/ui/InputField.h"

namespace engine {

bool Input::PointerWentDown() const {
    for (const PointerEvent& event : pointerEvents_) {
        if (event.kind == PointerEventKind::Down) {
            return true;
        }
    }
    return false;
}

bool Input::PointerWentUp() const {
    for (const PointerEvent& event : pointerEvents_) {
        if (event.kind == PointerEventKind::Up) {
            return true;
        }
    }
    return false;
}

// A focused field that is not interactable is reported as null but stays in focused_, so it has
// the keyboard again once it is interactable.
InputField* Input::FocusedInputField() const {
    InputField* field = focused_.Get();
    return field != nullptr && field->IsInteractable() ? field : nullptr;
}

void Input::PressKey(Key key) {
    Event event;
    event.kind = EventKind::KeyPress;
    event.key = key;
    queue_.push_back(std::move(event));
}

// Leaves four events: Move, Down, Move, Up. After the frame applies them PointerWentDown is true
// while PointerHeld is already false.
void Input::Click(Vec2 position) {
    PointerButton(true, position);
    PointerButton(false, position);
}

void Input::TypeText(std::string text) {
    Event event;
    event.kind = EventKind::Text;
    event.text = std::move(text);
    queue_.push_back(std::move(event));
}

void Input::KeyEvent(Key key, bool down) {
    Event event;
    event.kind = down ? EventKind::KeyDown : EventKind::KeyUp;
    event.key = key;
    queue_.push_back(std::move(event));
}

void Input::PointerMove(Vec2 position) {
    Event event;
    event.kind = EventKind::Pointer;
    event.pointer = {PointerEventKind::Move, position};
    queue_.push_back(std::move(event));
}

// The Move comes first, so readers of the event list see the pointer arrive before the button
// changes.
void Input::PointerButton(bool down, Vec2 position) {
    PointerMove(position);
    Event event;
    event.kind = EventKind::Pointer;
    event.pointer = {down ? PointerEventKind::Down : PointerEventKind::Up, position};
    queue_.push_back(std::move(event));
}

void Input::Wheel(float steps) {
    Event event;
    event.kind = EventKind::Wheel;
    event.wheel = steps;
    queue_.push_back(std::move(event));
}

void Input::BeginFrame() {
    down_.reset();
    up_.reset();
    pointerEvents_.clear();
    wheel_ = 0;
    text_.clear();
    std::vector<Event> events;
    // Swapping empties queue_ in one step, so each event is applied in one frame only.
    events.swap(queue_);
    for (Event& event : events) {
        size_t key = Index(event.key);
        switch (event.kind) {
            case EventKind::KeyDown:
                // A repeated KeyDown for a key already held does not count as a new press.
                if (!held_[key]) {
                    down_[key] = true;
                }
                held_[key] = true;
                break;
            case EventKind::KeyUp:
                // down_ stays set, so a key pressed and released between two frames still answers
                // GetKeyDown.
                held_[key] = false;
                up_[key] = true;
                break;
            case EventKind::KeyPress:
                // held_ is left alone: a simulated press by itself never makes GetKey true.
                down_[key] = true;
                up_[key] = true;
                break;
            case EventKind::Pointer:
                pointer_ = event.pointer.position;
                if (event.pointer.kind == PointerEventKind::Down) {
                    pointerHeld_ = true;
                } else if (event.pointer.kind == PointerEventKind::Up) {
                    pointerHeld_ = false;
                }
                pointerEvents_.push_back(event.pointer);
                break;
            case EventKind::Text:
                text_ += event.text;
                break;
            case EventKind::Wheel:
                wheel_ += event.wheel;
                break;
        }
    }
    // An event carrying Key::None must not make AnyKeyDown true.
    down_[Index(Key::None)] = false;
}

void Input::SetFocusedInputField(InputField* field) {
    focused_ = ComponentRef<InputField>(field);
}

}  // namespace engine
