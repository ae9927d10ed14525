#include "online/RoomConnection.h"

#include "engine/App.h"

namespace tallyra {

void DisconnectFromRoomService(engine::App& app) {
    // No room client is attached to the App until online play joins the game; without one there is no
    // connection to end.
    (void)app;
}

}  // namespace tallyra
