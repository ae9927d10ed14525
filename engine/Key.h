#pragma once

#include <optional>
#include <string_view>

namespace engine {

// Keyboard keys the game can ask for. Escape is also the device's back key.
enum class Key {
    None,
    Escape,
    Return,
    Backspace,
    Tab,
    Space,
    Delete,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    // Modifiers, held with another key: either Shift; either Ctrl (and Command on a Mac).
    Shift,
    Control,
    PageUp,
    PageDown,
    Count
};

// "Escape", "Return", "A" to "Z", "0" to "9", "F1" to "F12", "Backspace", "Left", "Shift", "Ctrl", ...
std::string_view KeyName(Key key);
// The key of that name (as KeyName writes it, letters in either case); none for an unknown name.
std::optional<Key> KeyFromName(std::string_view name);

}  // namespace engine
