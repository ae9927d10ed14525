#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "net/room/Frame.h"
#include "net/room/Value.h"

namespace net::room {

// The room protocol. Every frame's payload is one MessagePack array: the message type, then the message's
// fields in the order they are declared here. Client and server check the protocol version in the
// handshake; the game version then keeps clients of different game versions apart.
inline constexpr std::int32_t kProtocolVersion = 1;

enum class LobbyType : std::int32_t { Default = 0, SqlFilter = 1 };

// A lobby is its name and type; the default lobby has the empty name and the default type.
struct LobbyId {
    std::string name;
    LobbyType type = LobbyType::Default;

    bool IsDefault() const { return name.empty() && type == LobbyType::Default; }
    friend bool operator==(const LobbyId&, const LobbyId&) = default;
};

enum class Target : std::int32_t {
    All = 0,  // the sender runs its copy at once; the server relays to the others
    Others = 1,
    MasterClient = 2,  // relayed to whoever the server holds as master, the sender included
    AllBuffered = 3,
    OthersBuffered = 4,
    AllViaServer = 5,  // relayed to everyone, the sender included, in the server's one order
    AllBufferedViaServer = 6,
};
inline constexpr std::int32_t kLastTarget = 6;

bool IsBuffered(Target target);
bool SenderRunsAtOnce(Target target);

struct Vector3 {
    float x = 0, y = 0, z = 0;
    friend bool operator==(const Vector3&, const Vector3&) = default;
};
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    friend bool operator==(const Quaternion&, const Quaternion&) = default;
};

struct RoomOptions {
    bool listed = true;           // shown in its lobby's room list
    bool open = true;             // newcomers may join
    std::int32_t maxPlayers = 0;  // 0: no limit of the room's own (the server's cap still holds)
    Properties properties;
    std::vector<std::string> listedProperties;  // which properties the lobby's room list carries
    std::optional<LobbyId> lobby;               // none: the lobby the client is in, else the default one
    // Made by a matchmaking search, which asks for any open room of its kind: the server seats such a
    // create, or a join-or-create of any room that cannot be entered any more (full or closed, made by a
    // search or by hand), in the oldest open room of the same lobby and maximum also made this way that has
    // a free seat, and makes a room only when there is none. Searches that race each other therefore meet,
    // and rooms held full cannot turn a search away. Hand-made rooms are never of this kind.
    bool matchmaking = false;
};

struct RoomListEntry {
    std::string name;
    std::int32_t playerCount = 0;
    std::int32_t maxPlayers = 0;
    bool open = true;
    Properties properties;  // only the listed ones
    bool removed = false;   // in an update: the room left the list
};

struct RoomState {
    std::string name;
    std::int32_t maxPlayers = 0;
    bool open = true;
    bool listed = true;
    Properties properties;
    std::vector<std::string> listedProperties;
};

struct PlayerInfo {
    std::int32_t actor = 0;
    std::string name;
};

enum class Refusal : std::int32_t {
    NameTaken = 1,
    Full = 2,
    Closed = 3,
    NotFound = 4,
    NotAllowed = 5,  // not possible in the client's state (not in a room, already in one, ...)
    Invalid = 6,     // the message broke a rule (kinds, lengths, limits)
};
const char* RefusalText(Refusal reason);

// Why the server ends a connection; sent in Goodbye just before it closes.
enum class GoodbyeReason : std::int32_t {
    ProtocolVersion = 1,
    BadHandshake = 2,
    TimedOut = 3,
    TooFast = 4,
    ProtocolError = 5,
    ServerFull = 6,
    ShuttingDown = 7,
};

// Message types. Client to server from 1, server to client from 100.
enum class MessageType : std::int32_t {
    Hello = 1,
    JoinLobby = 2,
    LeaveLobby = 3,
    CreateRoom = 4,
    JoinRoom = 5,
    JoinOrCreateRoom = 6,
    LeaveRoom = 7,
    SetRoomOpen = 8,
    SetRoomProperties = 9,
    Call = 10,
    Instantiate = 11,
    Destroy = 12,
    LoadScene = 13,
    Ping = 14,
    Rejoin = 15,
    FollowRedirects = 16,
    BringSeats = 17,

    Welcome = 100,
    Goodbye = 101,
    Refused = 102,
    LobbyJoined = 103,
    LobbyLeft = 104,
    RoomList = 105,
    RoomEntered = 106,
    RoomLeft = 107,
    PlayerEntered = 108,
    PlayerLeft = 109,
    RoomChanged = 110,
    CallEvent = 111,
    ObjectCreated = 112,
    ObjectsRemoved = 113,
    SceneChanged = 114,
    Pong = 115,
    PlayerAway = 116,
    PlayerBack = 117,
    Redirect = 118,
};

// The most bytes of a room process's address ("HOST:PORT") in a redirect.
inline constexpr std::size_t kMaxAddressBytes = 300;

namespace msg {

// Client to server.
struct Hello {
    std::int32_t protocolVersion = kProtocolVersion;
    std::string gameVersion;
    std::string playerName;
};
struct JoinLobby {
    LobbyId lobby;
};
struct LeaveLobby {};
struct CreateRoom {
    std::string name;
    RoomOptions options;
};
// `seat`: the ticket of a seat another room process of the fleet holds for this client in that room, as its
// Redirect gave it; empty otherwise, and then not sent (a field more only when there is one).
struct JoinRoom {
    std::string name;
    std::string seat;
};
struct JoinOrCreateRoom {
    std::string name;
    RoomOptions options;
    std::string seat;
};
struct LeaveRoom {};
struct SetRoomOpen {
    bool open = true;
};
struct SetRoomProperties {
    Properties properties;
};
struct Call {
    std::int32_t viewId = 0;
    Target target = Target::All;
    std::string name;
    Arguments arguments;
};
struct Instantiate {
    std::int32_t viewId = 0;
    std::string prefab;
    std::int32_t group = 0;
    Vector3 position;
    Quaternion rotation;
};
struct Destroy {
    std::int32_t viewId = 0;
};
struct LoadScene {
    std::string name;
};
struct Ping {
    std::uint32_t token = 0;
};
// Takes back the seat kept since this player's connection broke: the room, the actor it had, and the rejoin
// token it was given when it entered.
struct Rejoin {
    std::string room;
    std::int32_t actor = 0;
    std::string token;
};
// This client follows redirects: a room request answered by Redirect is made again at the address given.
// Sent right after Hello; a client that never sends it is never redirected. A server of no fleet has
// nothing to redirect to (one older than this message refuses it, which changes nothing).
struct FollowRedirects {};
// This client brings the seat held for it: a Redirect to it may carry a held seat's ticket, which it sends
// with the request made there. Sent after FollowRedirects; a client that never sends it is sent on without
// a held seat, for the room's process to seat on arrival as before. A server older than the message
// refuses it (invalid), which changes nothing else.
struct BringSeats {};

// Server to client.
struct Welcome {
    std::int32_t protocolVersion = kProtocolVersion;
};
struct Goodbye {
    GoodbyeReason reason = GoodbyeReason::ProtocolError;
    std::string text;
};
struct Refused {
    MessageType operation = MessageType::Hello;
    Refusal reason = Refusal::Invalid;
    std::string text;
};
struct LobbyJoined {
    LobbyId lobby;
};
struct LobbyLeft {};
// reset: the entries replace the list (sent in parts, reset on the first); else they update it.
struct RoomList {
    bool reset = false;
    std::vector<RoomListEntry> entries;
};
struct RoomEntered {
    bool created = false;
    RoomState room;
    std::int32_t actor = 0;
    std::int32_t master = 0;
    std::string scene;
    std::vector<PlayerInfo> players;
    // The secret with which this player may take its seat back after a broken connection; empty when the
    // server keeps no seats. Read from servers that send it, as a seventh field.
    std::string rejoinToken;
};
struct RoomLeft {};
struct PlayerEntered {
    PlayerInfo player;
};
struct PlayerLeft {
    std::int32_t actor = 0;
    std::int32_t master = 0;
};
struct RoomChanged {
    bool open = true;
    Properties properties;
};
struct CallEvent {
    std::int32_t sender = 0;
    std::int32_t viewId = 0;
    std::string name;
    Arguments arguments;
};
struct ObjectCreated {
    std::int32_t owner = 0;
    std::int32_t viewId = 0;
    std::string prefab;
    std::int32_t group = 0;
    Vector3 position;
    Quaternion rotation;
};
struct ObjectsRemoved {
    std::vector<std::int32_t> viewIds;
};
// The room's scene, after a load request of `by` (an answer to every request, whether it moved the room).
struct SceneChanged {
    std::string name;
    std::int32_t by = 0;
};
struct Pong {
    std::uint32_t token = 0;
};
// The player's connection broke; its seat is kept for it this many seconds more.
struct PlayerAway {
    std::int32_t actor = 0;
    std::int32_t secondsLeft = 0;
};
// The player took its seat back.
struct PlayerBack {
    std::int32_t actor = 0;
};
// The room asked for (by name, or the one a matchmaking search is seated in) belongs to another room
// process of the fleet: the client connects to `address` ("HOST:PORT") and makes the same request there
// (JoinRoom for a join by name; JoinOrCreateRoom with its own options for the others), naming `room`.
// `seat`, when there is one, is the ticket of the seat held there for the client a few seconds: the client
// brings it with the request. Sent as a fourth field only when not empty.
struct Redirect {
    MessageType operation = MessageType::JoinRoom;
    std::string address;
    std::string room;
    std::string seat;
};

}  // namespace msg

using ClientMessage =
    std::variant<msg::Hello, msg::JoinLobby, msg::LeaveLobby, msg::CreateRoom, msg::JoinRoom,
                 msg::JoinOrCreateRoom, msg::LeaveRoom, msg::SetRoomOpen, msg::SetRoomProperties, msg::Call,
                 msg::Instantiate, msg::Destroy, msg::LoadScene, msg::Ping, msg::Rejoin, msg::FollowRedirects,
                 msg::BringSeats>;
using ServerMessage =
    std::variant<msg::Welcome, msg::Goodbye, msg::Refused, msg::LobbyJoined, msg::LobbyLeft, msg::RoomList,
                 msg::RoomEntered, msg::RoomLeft, msg::PlayerEntered, msg::PlayerLeft, msg::RoomChanged,
                 msg::CallEvent, msg::ObjectCreated, msg::ObjectsRemoved, msg::SceneChanged, msg::Pong,
                 msg::PlayerAway, msg::PlayerBack, msg::Redirect>;

// Encoding: one frame, length included.
Frame Encode(const ClientMessage& message);
Frame Encode(const ServerMessage& message);

// Decoding one payload. A failure says whether the payload was no message at all (not MessagePack, not
// an array, trailing bytes: the stream cannot be trusted further), a message of a type this side does
// not know, or a known message with a field that breaks a rule.
struct DecodeError {
    enum class Kind { Malformed, UnknownType, BadField } kind = Kind::Malformed;
    std::int32_t type = 0;  // the message type, when it could be read
    std::string text;
};

template <class Message>
struct Decoded {
    std::optional<Message> message;
    DecodeError error;
};

Decoded<ClientMessage> DecodeClientMessage(std::span<const std::uint8_t> payload);
Decoded<ServerMessage> DecodeServerMessage(std::span<const std::uint8_t> payload);

}  // namespace net::room
