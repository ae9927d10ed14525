#pragma once

#include <string>
#include <vector>

#include "online/RoomListing.h"

namespace engine {
class App;
}

namespace tallyra {

// The game's side of the room service: the operations the lobby, the quiz scene and the room browser ask
// of this device's room client. Without a client on the App there is no connection: connecting fails and
// the rest does nothing.

// Asks for a connection with this game version; false when no request could be made.
bool ConnectToRoomService(engine::App& app, const std::string& gameVersion);
// Ends this device's connection to the room service, if it has one: every way back to the main menu ends
// online play.
void DisconnectFromRoomService(engine::App& app);

void JoinDefaultLobby(engine::App& app);
// The lobby's room list as last received.
std::vector<RoomListing> RoomList(engine::App& app);
// Who asks for a room: the player by hand, who gets that room or a refusal, or the lobby's automatic
// search, which the service seats in any open room of its kind when that room is not to be had (so two
// searches that race each other meet).
enum class RoomSearch { ByHand, Automatic };
void CreateListedRoom(engine::App& app, const std::string& name, int maxPlayers, RoomSearch search);
// Joins the room, or makes it (not listed) when it has gone.
void JoinOrCreateUnlistedRoom(engine::App& app, const std::string& name, int maxPlayers, RoomSearch search);
// Players in the room this device is in; 0 when it is in none (or has no connection).
int RoomPlayerCount(engine::App& app);
void CloseRoom(engine::App& app);
void SetAutomaticallySyncScene(engine::App& app, bool on);
// Who a remote call goes to.
enum class RoomTarget { All, AllBuffered, AllBufferedViaServer, AllViaServer, OthersBuffered, MasterClient };
// A remote call without arguments through the networked object `viewId`.
void SendRemoteCall(engine::App& app, int viewId, const std::string& name, RoomTarget target);

// A room-synchronized load: every device of the room loads the scene.
void LoadLevelForRoom(engine::App& app, const std::string& scene);

}  // namespace tallyra
