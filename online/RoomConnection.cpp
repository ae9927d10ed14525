#include "online/RoomConnection.h"

#include "engine/App.h"

namespace tallyra {

// Until the room client is attached to the App there is no connection to make, end or use.
bool ConnectToRoomService(engine::App&, const std::string&) { return false; }
void DisconnectFromRoomService(engine::App&) {}
void JoinDefaultLobby(engine::App&) {}
std::vector<RoomListing> RoomList(engine::App&) { return {}; }
void CreateListedRoom(engine::App&, const std::string&, int) {}
void JoinOrCreateUnlistedRoom(engine::App&, const std::string&, int) {}
int RoomPlayerCount(engine::App&) { return 0; }
void CloseRoom(engine::App&) {}
void SetAutomaticallySyncScene(engine::App&, bool) {}
void SendRemoteCall(engine::App&, int, const std::string&, RoomTarget) {}
void LoadLevelForRoom(engine::App&, const std::string&) {}

}  // namespace tallyra
