#pragma once

#include <string>
#include <vector>

#include "sdk/room/RoomTypes.h"

namespace sdk::room {

// What the room client reports, on the main thread between frames. A game component overrides what it
// needs and registers itself with RoomClient::AddListener (and removes itself before it goes).
class RoomListener {
public:
    virtual ~RoomListener() = default;

    // The connection is made and the server has accepted our versions. Also after leaving a room.
    virtual void OnConnectedToMaster() {}
    // The connection could not be made (nothing was connected yet).
    virtual void OnConnectionFailed(DisconnectCause cause) {}
    // A connection that was made has ended, by Disconnect or otherwise.
    virtual void OnDisconnected(DisconnectCause cause) {}
    virtual void OnJoinedLobby() {}
    virtual void OnLeftLobby() {}
    // The lobby's room list changed; RoomClient::RoomList() holds the whole list.
    virtual void OnRoomListUpdate(const std::vector<RoomInfo>& rooms) {}
    // This client made the room it entered; OnJoinedRoom follows.
    virtual void OnCreatedRoom() {}
    virtual void OnCreateRoomFailed(Refusal reason, const std::string& message) {}
    // This client entered a room, made or joined.
    virtual void OnJoinedRoom() {}
    // A join, or a join-or-create, was refused.
    virtual void OnJoinRoomFailed(Refusal reason, const std::string& message) {}
    virtual void OnLeftRoom() {}
    virtual void OnPlayerEnteredRoom(const Player& player) {}
    // The player's networked objects are already gone.
    virtual void OnPlayerLeftRoom(const Player& player) {}
    virtual void OnMasterClientSwitched(const Player& newMaster) {}
    // The connection broke in a room whose seat the server keeps: the client is taking the seat back for
    // at most that long. OnRejoinedRoom follows when it has (what the room kept is delivered again), or
    // OnDisconnected when it could not.
    virtual void OnRejoining(double secondsLeft) {}
    virtual void OnRejoinedRoom() {}
    // Another player's connection broke; the room keeps the seat for it that many seconds. OnPlayerBack,
    // or OnPlayerLeftRoom when the time is over.
    virtual void OnPlayerAway(const Player& player, int secondsLeft) {}
    virtual void OnPlayerBack(const Player& player) {}
    // The room's open flag or custom properties changed.
    virtual void OnRoomPropertiesUpdate() {}
};

}  // namespace sdk::room
