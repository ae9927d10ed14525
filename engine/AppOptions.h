#pragma once

#include <filesystem>

namespace engine {

enum class PlatformKind { Headless, Window };

// How an App runs. Empty folders take the defaults: the data folder is the user's XDG data folder
// ($XDG_DATA_HOME/tallyra, else ~/.local/share/tallyra), the assets folder the packaged one.
struct AppOptions {
    PlatformKind platform = PlatformKind::Headless;
    std::filesystem::path dataDir;
    std::filesystem::path assetsDir;
    // Seconds the headless clock moves each frame.
    double fixedStep = 1.0 / 60.0;
    // Headless only: wait between frames so engine time keeps up with the wall clock.
    bool realtime = false;
    // Window size in pixels (headless: the size of the screen it pretends to have).
    int width = 540;
    int height = 960;
};

}  // namespace engine
