#pragma once

#include "engine/App.h"
#include "engine/Input.h"

namespace tallyra {

// The keys the game's own developers use to look inside it (skip a question, show a row or the order,
// insert a junk row, wipe every stored value, post a score, take a screenshot, rebuild the lobby's room
// list). A player never meets them: they act only in a game started with --developer, or in a test that asks
// for them, and even there never while the player types or an overlay covers the screen.
struct DeveloperKeys {
    bool enabled = false;

    // Whether developer keys may act in this frame.
    static bool Allowed(engine::App& app) {
        return app.Statics<DeveloperKeys>().enabled && app.GetInput().KeysAllowed();
    }
};

}  // namespace tallyra
