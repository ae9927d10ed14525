#pragma once

#include <memory>

namespace engine {
class AudioClip;
class AudioSource;
class Object;
}  // namespace engine

namespace tallyra {

class StatsPanel;

// The main menu's "Your stats" button, its high-score line and the hidden stats panel over the canvas; the
// button and the line show while `follow` (a button of the menu's main set) shows.
StatsPanel& BuildStatsPanel(engine::Object& canvas, engine::Object& follow, engine::AudioSource* audio,
                            std::shared_ptr<engine::AudioClip> click);

}  // namespace tallyra
