/*
 * Rewrites the versus panel's texts each frame from the stored Username and the room's player
 * list, so an arrival or departure shows without any event.
 */
#include "online/VersusNames.h"

#include <string>

#include "engine/App.h"
#include "engine/ui/Text.h"
#include "online/GetNameScript.h"
#include "sdk/room/RoomClient.h"

namespace tallyra {

void VersusNames::Update() {
    engine::App& app = GetApp();
    const std::string* other = nullptr;
    if (auto* client = app.FindService<sdk::room::RoomClient>()) {
        if (const sdk::room::Room* room = client->CurrentRoom()) {
            for (const sdk::room::Player& player : room->players) {
                // The first player with another actor number is taken as the opponent. `other`
                // points into the room's own list, so it must not be kept beyond this call.
                if (player.actor != client->LocalActor()) {
                    other = &player.name;
                    break;
                }
            }
        }
    }
    if (playerName != nullptr) {
        playerName->text = app.Statics<GetNameScript::Shared>().Username;
    }
    if (opponentName != nullptr) {
        // A player the service knows by no name is still somebody.
        opponentName->text = other != nullptr && !other->empty() ? *other : "Opponent";
    }
    if (waiting != nullptr) {
        waiting->text = other != nullptr ? "Get ready!" : "Looking for an opponent...";
    }
}

}  // namespace tallyra
