#pragma once

#include <memory>
#include <string>

#include "engine/Math.h"

namespace engine {
class Button;
class Canvas;
class Image;
class InputField;
class Object;
class Scene;
class Slider;
class Sprite;
class Text;
enum class TextAnchor;
}  // namespace engine

namespace tallyra::ui {

// Where an element sits in its parent, in reference units (the layout is 1080 x 1920, portrait).
struct Place {
    engine::Vec2 anchorMin{0.5f, 0.5f};
    engine::Vec2 anchorMax{0.5f, 0.5f};
    engine::Vec2 pivot{0.5f, 0.5f};
    engine::Vec2 position;
    engine::Vec2 size{100, 100};

    // A box whose top-left corner is `left` across and `top` down from the parent's top-left corner.
    static Place TopLeft(float left, float top, float width, float height);
    // A box centred `x` across and `top` (its centre) down from the parent's top-left corner.
    static Place Centred(float x, float top, float width, float height);
    // The whole parent, inset by a margin on every side.
    static Place Fill(float margin = 0);
};

// The small vocabulary every scene builder lays its screen out with.
engine::Object& MakeCanvas(engine::Scene& scene, const std::string& name, int sortOrder = 0);
engine::Object& MakePanel(engine::Object& parent, const std::string& name, const Place& place,
                          engine::Color color = {1, 1, 1, 0},
                          std::shared_ptr<engine::Sprite> sprite = nullptr);
engine::Image& MakeImage(engine::Object& parent, const std::string& name, const Place& place,
                         std::shared_ptr<engine::Sprite> sprite, engine::Color color = {1, 1, 1, 1});
engine::Text& MakeText(engine::Object& parent, const std::string& name, const Place& place,
                       const std::string& text, int fontSize, engine::Color color,
                       engine::TextAnchor alignment);
// A button with a picture (its colour is the button's colour) and a centred label, the child "Text".
engine::Button& MakeButton(engine::Object& parent, const std::string& name, const Place& place,
                           const std::string& label, std::shared_ptr<engine::Sprite> sprite,
                           int fontSize = 48, engine::Color labelColor = {1, 1, 1, 1});

// A full-screen layer on the game's own background picture: it hides the screen beneath, whose words and
// buttons would otherwise show through, and takes the presses meant for what lies below it.
engine::Object& MakeModal(engine::Object& parent, const std::string& name);

// A slider from 0 to 1 along a track at `place`: a fill from the track's left end to the value and a round
// knob `knob` units across on the value. The knob travels an area inset by its half width at each end, so
// it stays over the track at 0 and at 1.
engine::Slider& MakeSlider(engine::Object& parent, const std::string& name, const Place& place, float knob,
                           engine::Color track, engine::Color fill);

// A one-line text field in the game's field look, unlike a button's: a dark inset box with a thin frame
// (bright while it has the keyboard, red when it refuses a character), left-aligned light text with the
// caret, a dim hint while empty, and with a limit the count "12/20" at its right (the child NAMECounter;
// NAMEText and NAMEPlaceholder are the others).
engine::InputField& MakeField(engine::Object& parent, const std::string& name, const Place& place,
                              const std::string& hint, int characterLimit, int fontSize = 48);

}  // namespace tallyra::ui
