/*
 * Keeps one background load and its map in the App's class-level state, which LoadMap writes and
 * the other functions only read, so callers can poll from anywhere without holding an object.
 */
#include "menus/LoaderScene.h"

#include "engine/App.h"
#include "engine/AsyncOperation.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"

namespace tallyra {

void LoaderScene::LoadMap(engine::App& app, int mapLoad) {
    // Checked before the value becomes an index: 3 passes, 4 is refused. A refusal leaves the
    // earlier load and map in place, so progress goes on reporting those.
    if (mapLoad < 0 || mapLoad >= kMapCount) {
        app.GetLog().Error("LoadMap: there is no map " + std::to_string(mapLoad) + "; maps are 0 to " +
                           std::to_string(kMapCount - 1));
        return;
    }
    Shared& shared = app.Statics<Shared>();
    shared.async = app.GetSceneManager().LoadSceneAsync(shared.mapList[static_cast<size_t>(mapLoad)]);
    shared.map = static_cast<Map>(mapLoad);
}

float LoaderScene::progress(engine::App& app) {
    const auto& async = app.Statics<Shared>().async;
    return async ? async->progress : 0.0f;
}

bool LoaderScene::isLoading(engine::App& app) {
    const auto& async = app.Statics<Shared>().async;
    return async && !async->isDone && !async->superseded;
}

bool LoaderScene::isDone(engine::App& app) {
    const auto& async = app.Statics<Shared>().async;
    return async && async->isDone;
}

Map LoaderScene::mapLoading(engine::App& app) {
    return app.Statics<Shared>().map;
}

}  // namespace tallyra
