#pragma once

#include <string>

namespace engine {
class Button;
class Object;
class Scene;
}  // namespace engine

namespace tallyra {

// Parts every menu screen carries.

// The scene camera, kept to the layout's width on every screen shape.
engine::Object& MakeMenuCamera(engine::Scene& scene);

// The background music: the first copy plays on through every scene, the copy a scene brings again removes
// itself, and its volume follows the music slider.
engine::Object& MakeBackgroundMusic(engine::Scene& scene);

// A small main-menu button in the top-left corner. On 3:4 and 2:3 screens the letter-boxed layout leaves a
// bar at each side; the button moves out into the left one, to the screen's corner.
engine::Button& MakeCornerMenuButton(engine::Object& canvas, const std::string& name);

}  // namespace tallyra
