#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/room/Protocol.h"
#include "net/room/Value.h"

namespace sdk::room {

// The plain values of remote calls and room properties: a 32-bit integer, a text, an array of 32-bit
// integers.
using Argument = net::room::Value;
using Arguments = net::room::Arguments;
using Properties = net::room::Properties;
using Target = net::room::Target;
using LobbyType = net::room::LobbyType;
using LobbyId = net::room::LobbyId;
using RoomOptions = net::room::RoomOptions;
using Refusal = net::room::Refusal;
using Vector3 = net::room::Vector3;
using Quaternion = net::room::Quaternion;

enum class ConnectionState {
    Disconnected,
    Connecting,         // the connection and the handshake are under way
    ConnectedToMaster,  // connected; in no lobby and no room
    JoiningLobby,
    InLobby,
    JoiningRoom,
    InRoom,
    LeavingRoom,
    Rejoining,  // the connection broke in a room; the client is taking its seat back
};
// "Disconnected", "Connecting", "ConnectedToMaster", "JoiningLobby", "JoinedLobby", "Joining", "Joined",
// "Leaving", "Rejoining".
const char* ConnectionStateName(ConnectionState state);

enum class DisconnectCause {
    None,
    ClientDisconnect,  // this client called Disconnect
    ConnectFailed,     // the server could not be reached
    ServerTimeout,     // the server said nothing for too long
    ClientTimeout,     // the server heard nothing from us for too long
    ClosedByServer,    // the server ended the connection (it is stopping, or it closed it)
    ConnectionLost,    // the connection broke on the way (reset, unreachable, cut)
    ProtocolVersion,   // the server speaks another protocol version
    ProtocolError,     // the server or this client broke the protocol
    ServerFull,
    TooFast,  // this client sent faster than the server allows
};
const char* DisconnectCauseName(DisconnectCause cause);

// One room of a lobby's list.
struct RoomInfo {
    std::string name;
    int playerCount = 0;
    int maxPlayers = 0;  // 0: no limit of its own
    bool open = true;
    Properties properties;  // the ones the room lists in its lobby
};

struct Player {
    int actor = 0;  // from 1, in order of arrival, never reused in a room
    std::string name;
};

// The room this client is in.
struct Room {
    std::string name;
    int maxPlayers = 0;
    bool open = true;
    bool listed = true;
    Properties properties;
    std::vector<std::string> listedProperties;
    std::vector<Player> players;  // in actor order
    int master = 0;               // the lowest actor present

    int PlayerCount() const { return static_cast<int>(players.size()); }
};

// A networked object: made by name, present on every device of the room under one identifier
// (actor x 1000 + n for the n-th object of that actor; scene objects use fixed identifiers below 1000).
struct NetworkObject {
    int viewId = 0;
    int owner = 0;
    std::string prefab;
    int group = 0;
    Vector3 position;
    Quaternion rotation;
    bool mine = false;
};

// A remote call as it reaches a view: the call name, its arguments in order, and who sent it.
struct RemoteCall {
    int viewId = 0;
    std::string name;
    Arguments arguments;
    int sender = 0;
};

// A rotation about the z axis, in degrees, the only one the game's objects have.
Quaternion RotationZ(float degrees);
float RotationZDegrees(const Quaternion& rotation);

}  // namespace sdk::room
