#pragma once

#include <array>
#include <memory>
#include <string>

#include "menus/Map.h"

namespace engine {
class App;
struct AsyncOperation;
}  // namespace engine

namespace tallyra {

// The room browser's loader: starts a background load of the scene of a map and reports its progress. All
// of it is class-level; the state lives in the App.
class LoaderScene {
public:
    struct Shared {
        // The load started last; kept after it finishes, so isDone stays true until the next LoadMap.
        std::shared_ptr<engine::AsyncOperation> async;
        Map map = Map::BedRock;
        // The scene of each map, by the map's value.
        std::array<std::string, kMapCount> mapList{"Level1", "Level1", "Level1", "Level1"};
    };

    // Starts a background load of mapList[mapLoad] and remembers the map. A value outside 0 to 3 is
    // refused with a log line and loads nothing.
    static void LoadMap(engine::App& app, int mapLoad);

    // From 0 to 1; 0 when no load was started.
    static float progress(engine::App& app);
    // A started load has not finished (and was not replaced by a later load); false when none was started.
    static bool isLoading(engine::App& app);
    // A started load has finished; false when none was started.
    static bool isDone(engine::App& app);
    static Map mapLoading(engine::App& app);
};

}  // namespace tallyra
