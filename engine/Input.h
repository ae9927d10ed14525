#pragma once

#include <bitset>
#include <string>
#include <vector>

#include "engine/ComponentRef.h"
#include "engine/Key.h"
#include "engine/Math.h"

namespace engine {

class InputField;

enum class PointerEventKind { Move, Down, Up };

struct PointerEvent {
    PointerEventKind kind;
    Vec2 position;
};

// This frame's keys, pointer, wheel and typed text. Events, whether from the window or simulated by tests
// and the script driver, are queued and take effect at the start of the next frame; the queries then
// answer for that whole frame. Pointer positions are in reference-layout units (y up, see Canvas).
class Input {
public:
    // Went down during this frame.
    bool GetKeyDown(Key key) const { return down_[Index(key)]; }
    // Is held now.
    bool GetKey(Key key) const { return held_[Index(key)]; }
    bool GetKeyUp(Key key) const { return up_[Index(key)]; }
    bool AnyKeyDown() const { return down_.any(); }

    Vec2 PointerPosition() const { return pointer_; }
    bool PointerHeld() const { return pointerHeld_; }
    bool PointerWentDown() const;
    bool PointerWentUp() const;
    // The pointer events of this frame in the order they happened (the UI reads these).
    const std::vector<PointerEvent>& PointerEvents() const { return pointerEvents_; }
    // Wheel steps this frame; positive scrolls up.
    float WheelDelta() const { return wheel_; }
    // Text typed this frame (UTF-8).
    const std::string& TextEntered() const { return text_; }

    // The input field that has the keyboard (shown and interactable), or null.
    InputField* FocusedInputField() const;
    // False while an input field has focus, so developer keys never fire while the player types, and while
    // an overlay covers the screen (see Overlay), whose keys they are.
    bool KeysAllowed() const { return FocusedInputField() == nullptr && !covered_; }
    // Takes the key for this frame: GetKeyDown answers false for it from now on.
    void Consume(Key key) { down_[Index(key)] = false; }

    // Simulation: a key pressed and released within the next frame.
    void PressKey(Key key);
    // A pointer press and release at `position` within the next frame.
    void Click(Vec2 position);
    void TypeText(std::string text);

    // Platform events.
    void KeyEvent(Key key, bool down);
    void PointerMove(Vec2 position);
    void PointerButton(bool down, Vec2 position);
    void Wheel(float steps);

    // The App's input step: clears the last frame's state and applies the queued events.
    void BeginFrame();
    // Set by the UI when a field gains or loses focus.
    void SetFocusedInputField(InputField* field);
    // Set by the UI every input step: whether an overlay covers the screen this frame.
    void SetCovered(bool covered) { covered_ = covered; }

private:
    enum class EventKind { KeyDown, KeyUp, KeyPress, Pointer, Text, Wheel };
    struct Event {
        EventKind kind = EventKind::Text;
        Key key = Key::None;
        PointerEvent pointer{PointerEventKind::Move, {}};
        std::string text;
        float wheel = 0;
    };
    static size_t Index(Key key) { return static_cast<size_t>(key); }

    std::vector<Event> queue_;
    std::bitset<static_cast<size_t>(Key::Count)> down_, held_, up_;
    Vec2 pointer_;
    bool pointerHeld_ = false;
    std::vector<PointerEvent> pointerEvents_;
    float wheel_ = 0;
    std::string text_;
    ComponentRef<InputField> focused_;
    bool covered_ = false;
};

}  // namespace engine
