#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Key.h"
#include "engine/Math.h"

namespace engine {

class App;
class Object;

// A verb the player could not do (an unknown element, a hidden or disabled button, a scene that never
// came); the message says which and why.
class PlayerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Plays an App the way a person would, for tests and the script driver. Elements are found by object name
// among the loaded scenes. Every action goes through Input and runs the frame(s) it needs; the readers run
// none.
class ScriptedPlayer {
public:
    explicit ScriptedPlayer(App& app) : app_(app) {}

    // A plain load; returns once the scene is current.
    void Load(std::string_view scene);
    // Frames until that scene is current, for at most `maxSeconds` of engine time.
    void UntilScene(std::string_view scene, double maxSeconds = 60);

    // Presses and releases the pointer on the element's centre, which must be a shown, interactable control
    // and the topmost one there. Without such an element, a button of that label drawn by the last OnGUI
    // pass is pressed instead.
    void Click(std::string_view name);
    // Gives the input field the keyboard (clicking it) and types the text; the field keeps the focus.
    void Type(std::string_view name, std::string_view text);
    // Presses and releases the key within one frame, with `held` (Shift, Control) held down around it:
    // they go down before it and up at the start of the next frame.
    void Key(engine::Key key, const std::vector<engine::Key>& held = {});
    // Sets a shown, interactable slider as a drag would (its onValueChanged runs), then runs a frame.
    void Slide(std::string_view name, float value);
    void Wait(double seconds);
    void Frames(int count);

    // The element's text: a Text's, an input field's, or a button's label.
    std::string Text(std::string_view name) const;
    // Whether the element is active in the hierarchy.
    bool Shown(std::string_view name) const;
    // A button's or control's picture colour, an image's or a text's colour.
    Color Tint(std::string_view name) const;
    bool Interactable(std::string_view name) const;
    void Screenshot(const std::filesystem::path& path);

    // The element of that name (an active one first, else an inactive one); PlayerError when none.
    Object& Element(std::string_view name) const;

private:
    App& app_;
};

}  // namespace engine
