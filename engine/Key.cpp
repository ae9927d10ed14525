/*
 * Translates between Key values and their names through one table indexed by the enum's value.
 */
#include "engine/Key.h"

#include <array>
#include <cctype>
#include <string>

namespace engine {

namespace {
// The order must match the enum in Key.h, since the position is the key. A key added there needs
// its name at the same place here.
constexpr std::array<std::string_view, static_cast<size_t>(Key::Count)> kNames = {
    "None", "Escape", "Return", "Backspace", "Tab", "Space", "Delete", "Left", "Right",  "Up",       "Down",
    "Home", "End",    "A",      "B",         "C",   "D",     "E",      "F",    "G",      "H",        "I",
    "J",    "K",      "L",      "M",         "N",   "O",     "P",      "Q",    "R",      "S",        "T",
    "U",    "V",      "W",      "X",         "Y",   "Z",     "0",      "1",    "2",      "3",        "4",
    "5",    "6",      "7",      "8",         "9",   "F1",    "F2",     "F3",   "F4",     "F5",       "F6",
    "F7",   "F8",     "F9",     "F10",       "F11", "F12",   "Shift",  "Ctrl", "PageUp", "PageDown",
};
}  // namespace

// A value outside the table, such as Key::Count, gives "None".
std::string_view KeyName(Key key) {
    auto index = static_cast<size_t>(key);
    return index < kNames.size() ? kNames[index] : "None";
}

std::optional<Key> KeyFromName(std::string_view name) {
    std::string wanted(name);
    // Only one-character names ignore case: "a" finds A, but "escape" does not find Escape.
    if (wanted.size() == 1) {
        wanted[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(wanted[0])));
    }
    // Starts at 1, so the name "None" yields no key.
    for (size_t i = 1; i < kNames.size(); ++i) {
        if (kNames[i] == wanted) {
            return static_cast<Key>(i);
        }
    }
    return std::nullopt;
}

}  // namespace engine
