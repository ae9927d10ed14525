#pragma once

#include <initializer_list>
#include <memory>
#include <string>

namespace engine {
class App;
class AudioClip;
class Sprite;
}  // namespace engine

namespace tallyra {

// Pictures and sounds from the packaged assets folder, loaded once per App and shared by every scene.
// A missing or broken file is logged once and answers null: the screen still works, without that picture.
std::shared_ptr<engine::Sprite> LoadSprite(engine::App& app, const std::string& relativePath);
// Starts decoding these pictures at once, each on a thread of its own, so that the LoadSprite calls that
// follow wait only for what is not done yet: the pictures of the first screen decode side by side while
// the scene is built. A picture loaded or on its way already is not started again.
void PrefetchSprites(engine::App& app, std::initializer_list<const char*> relativePaths);
std::shared_ptr<engine::AudioClip> LoadClip(engine::App& app, const std::string& relativePath);

}  // namespace tallyra
