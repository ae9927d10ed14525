#pragma once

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
std::shared_ptr<engine::AudioClip> LoadClip(engine::App& app, const std::string& relativePath);

}  // namespace tallyra
