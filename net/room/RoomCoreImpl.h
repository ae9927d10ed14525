#pragma once

// The room core's state and steps, shared by its two source files. Not part of the core's interface.

#include <deque>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "net/room/Fleet.h"
#include "net/room/RoomCore.h"

namespace net::room {

struct Room;
struct Lobby;

struct Peer {
    PeerId id = 0;
    std::string address;
    std::string host;  // the address without its port: log lines are limited per host
    bool welcomed = false;
    std::string version;
    std::string name;
    Lobby* lobby = nullptr;
    Room* room = nullptr;
    std::int32_t actor = 0;
    Clock::time_point connectedAt;
    Clock::time_point lastHeard;
    Clock::time_point lastSent;  // when the core last handed the transport a frame for this peer
    std::list<Peer*>::iterator heardPosition;  // in RoomCore::Impl::byLastHeard
    Clock::time_point refilledAt;
    double tokens = 0;
    int refusals = 0;
    // Rooms it may still make now (refilled over the minute), and how many it made are alive.
    double roomAllowance = 0;
    Clock::time_point roomAllowanceAt;
    std::size_t liveRooms = 0;
    // The order of the next listed room of its lobby's list to send, while the list goes out a part at a
    // time as the peer reads; 0 when no list is under way.
    std::uint64_t listFrom = 0;
    // In a fleet: it said FollowRedirects, and the room request it waits on the fleet's answer for (0: none).
    bool followsRedirects = false;
    bool bringsSeats = false;  // it said BringSeats: it takes the seat held for it with its ticket
    std::uint64_t fleetRequest = 0;
    // The seat held for it in another process's room, let go when it asks for another.
    std::string heldKey;
    std::string heldTicket;
};

// Rooms an address may still make now, refilled over the minute.
struct RoomAllowance {
    double rooms = 0;
    Clock::time_point at;
};

// Refills an allowance of `perMinute` (at most that many at once) to now; whether one is there to take.
bool Refill(double& allowance, Clock::time_point& at, double perMinute, Clock::time_point now);

// A seat of a room. While its player's connection is broken the seat is kept without a peer until
// awayUntil; the token lets the player take it back.
struct Member {
    std::int32_t actor = 0;
    Peer* peer = nullptr;
    std::string name;
    std::string token;
    Clock::time_point awayUntil{};
};

// A buffered call or a networked object's creation, kept for later arrivals in the order it came.
struct Cached {
    Frame frame;
    std::int32_t sender = 0;
    std::int32_t viewId = 0;
    bool object = false;
};

// A room's buffered calls and creations, in the order they came, in one buffer: each is its sender, its
// object's identifier and whether it made the object (9 bytes), then its frame as it went on the wire.
// A duel keeps a hundred-odd calls of a few dozen bytes; one frame each on the heap cost some 150 bytes
// beyond its own. A later arrival is handed a copy of each frame.
class CachedEvents {
public:
    struct Entry {
        std::int32_t sender = 0;
        std::int32_t viewId = 0;
        bool object = false;
        std::span<const std::uint8_t> frame;
    };

    void Add(const Cached& cached);
    // Removes the entries `drop` is true of, the others keeping their order.
    void RemoveIf(const std::function<bool(const Entry&)>& drop);
    void ForEach(const std::function<void(const Entry&)>& visit) const;
    // Bytes held, records and spare room included.
    std::size_t Capacity() const { return bytes_.capacity(); }

private:
    static constexpr std::size_t kRecordBytes = 9;
    // The entry that starts at `at`, and where the next one starts.
    Entry At(std::size_t at, std::size_t& next) const;

    std::vector<std::uint8_t> bytes_;
};

struct Room {
    std::string key;
    std::string version;
    RoomState state;
    Lobby* lobby = nullptr;
    std::uint64_t order = 0;
    std::vector<Member> members;  // in actor order: actors only grow
    std::int32_t nextActor = 1;
    std::int32_t master = 0;
    std::string scene;
    CachedEvents cache;
    std::size_t cachedCalls = 0;
    std::size_t cachedBytes = 0;
    std::unordered_set<std::int32_t> objects;
    bool matchmaking = false;  // made by a matchmaking search: others of the kind are seated here
    PeerId creator = 0;        // the connection that made it, whose live rooms it counts toward
    // A room of another process of the fleet: where it is, and its player count as that process tells it.
    // Such a room has no members here; it is only listed, found by name and seated in by redirection.
    std::string owner;
    std::int32_t remotePlayers = 0;
    // In a fleet: seats of this process's room asked of the fleet and not answered yet, and until when a
    // search passes the room by because the fleet found no seat in it.
    std::int32_t seatsAsked = 0;
    Clock::time_point passedByUntil{};
};

// A room request waiting for the fleet's answer about its name, or about a seat. `name` and `options` are
// the request's own, made again when a search's seat falls through.
struct FleetRequest {
    PeerId peer = 0;
    MessageType operation = MessageType::JoinRoom;
    std::string name;
    RoomOptions options;
    bool claim = false;
    // A seat: in which room (its key and order, for one of this process's; its process and name for
    // another's), and the ticket it is held under there.
    bool seat = false;
    std::string roomKey;
    std::uint64_t roomOrder = 0;
    std::string owner;
    std::string roomName;
    std::string ticket;
};

struct Lobby {
    std::string key;
    std::string version;
    LobbyId id;
    std::unordered_set<Peer*> members;
    std::map<std::uint64_t, Room*> listed;       // its listed rooms, oldest first
    std::map<std::uint64_t, Room*> matchmaking;  // its rooms made by matchmaking, listed or not, oldest first
    std::size_t rooms = 0;                       // rooms that belong to it, listed or not
    std::set<std::string> dirty;  // names of rooms whose list entry changed since the last update
};

struct RoomCore::Impl {
    Impl(Outbox& out, LogSink log, RoomCoreOptions options)
        : out(out), log(std::move(log)), options(options), logLimiter(options.logLimits) {}

    Outbox& out;
    LogSink log;
    RoomCoreOptions options;
    LogLimiter logLimiter;
    std::unordered_map<PeerId, std::unique_ptr<Peer>> peers;
    std::unordered_map<std::string, std::unique_ptr<Room>> rooms;
    std::unordered_map<std::string, std::unique_ptr<Lobby>> lobbies;
    std::unordered_set<Lobby*> dirtyLobbies;
    // Rooms with a seat kept for a player whose connection broke.
    std::unordered_set<Room*> keptSeats;
    std::uint64_t nextOrder = 1;
    // Addresses that made rooms lately; one whose allowance is whole again is forgotten.
    std::unordered_map<std::string, RoomAllowance> roomAllowances;
    // Addresses that held seats elsewhere lately, alike.
    std::unordered_map<std::string, RoomAllowance> holdAllowances;
    Clock::time_point lastAllowancePrune{};
    Clock::time_point lastLobbyUpdate{};
    // The time of the step being taken: the last Connected, Received or Tick.
    Clock::time_point now{};
    // Every peer, the one heard from longest ago first: time-outs look at the front only.
    std::list<Peer*> byLastHeard;
    std::optional<std::random_device> tokens;  // the system's unpredictable source, opened at the first token

    // The fleet this process is part of, or none (a lone server: nothing below is used).
    FleetLink* fleet = nullptr;
    // The other processes' rooms, by room key; they are in their lobbies' lists like this process's own.
    std::unordered_map<std::string, std::unique_ptr<Room>> remoteRooms;
    std::unordered_map<std::uint64_t, FleetRequest> fleetRequests;
    std::uint64_t nextFleetRequest = 1;
    // The key the fleet just gave this process, while the room of that name is made.
    std::string claimedKey;
    // Grows whenever one of this process's rooms is made, changes or goes.
    std::uint64_t ownChanges = 0;

    // Connection (RoomCore.cpp)
    // One line about the peer, of a kind ("refused", "let go", "disconnected") counted against its host's
    // limit; what may hold a client's texts (room names), which are escaped here.
    void Log(const Peer& peer, std::string_view kind, std::string_view what);
    void LogHeldBack(const std::vector<std::string>& notes);
    void Send(Peer& peer, const ServerMessage& message);
    void Deliver(Peer& peer, const Frame& frame);
    void Refuse(Peer& peer, MessageType operation, Refusal reason, const std::string& text);
    void LetGo(Peer& peer, GoodbyeReason reason, const std::string& why);
    // keepSeat: the connection broke; the player's seat waits for it (when the server keeps seats).
    void Forget(Peer& peer, bool keepSeat = false);
    bool TakeToken(Peer& peer, Clock::time_point now);
    void Dispatch(Peer& peer, ClientMessage& message);
    void OnHello(Peer& peer, msg::Hello& hello);
    void AfterMessage(Clock::time_point now);

    // Lobbies (RoomCore.cpp)
    Lobby& GetLobby(const std::string& version, const LobbyId& id);
    void JoinLobby(Peer& peer, const LobbyId& id);
    void LeaveLobby(Peer& peer, bool tell);
    void MaybeDeleteLobby(Lobby& lobby);
    void MarkDirty(Room& room);
    // The peer's lobby's whole list, replacing the client's.
    void SendSnapshot(Peer& peer);
    // One part of the lobby's list from peer.listFrom on; asks to hear when it is read if more is left.
    void SendListPart(Peer& peer, bool reset);
    void UpdateLobbies();
    RoomListEntry EntryOf(const Room& room) const;

    // Rooms (RoomCoreRooms.cpp)
    static std::string RoomKey(const std::string& version, const std::string& name);
    void CreateRoom(Peer& peer, std::string name, RoomOptions options, MessageType operation);
    // Whether the peer may make one more room now; refuses it when not. Takes nothing.
    bool MayCreate(Peer& peer, MessageType operation);
    void PruneAllowances();
    // `seat`: the ticket of a seat another process holds here for the peer; `options`: a search's own.
    void JoinRoom(Peer& peer, const std::string& name, MessageType operation, const std::string& seat = {},
                  RoomOptions options = {});
    void JoinOrCreateRoom(Peer& peer, std::string name, RoomOptions options, const std::string& seat = {});
    // Where a matchmaking request is seated instead: the oldest room of its kind that takes one more.
    Room* OpenSeat(Peer& peer, const RoomOptions& options);
    Lobby& LobbyFor(Peer& peer, const RoomOptions& options);
    void Enter(Peer& peer, Room& room, bool created);
    void LeaveRoom(Peer& peer, bool tell);
    // The seat goes, with its objects and buffered events; the others are told.
    void RemoveMember(Room& room, std::int32_t actor);
    void KeepSeat(Peer& peer);
    void OnRejoin(Peer& peer, const msg::Rejoin& rejoin);
    void ExpireSeats(Clock::time_point now);
    std::string NewToken();
    std::random_device& TokenSource();
    void DeleteRoom(Room& room);
    // Off its lobby's lists and count; the lobby's members hear of it with the next update.
    void TakeOffLobby(Room& room);
    void SendToRoom(Room& room, const Frame& frame, const Peer* except);
    bool Cache(Peer& peer, Room& room, Cached entry, MessageType operation);
    void SetOpen(Peer& peer, bool open);
    void SetProperties(Peer& peer, const Properties& properties);
    void OnCall(Peer& peer, msg::Call& call);
    void OnInstantiate(Peer& peer, msg::Instantiate& instantiate);
    void OnDestroy(Peer& peer, const msg::Destroy& destroy);
    void OnLoadScene(Peer& peer, msg::LoadScene& load);
    // Closing the room, its properties and its scene are the master client's: anyone else is refused.
    bool IsMaster(Peer& peer, MessageType operation, const char* what);

    // The fleet (RoomCoreFleet.cpp)
    // This process's room of that key, or another process's, or none.
    Room* FindAnyRoom(const std::string& key);
    Room* RemoteRoom(const std::string& key);
    // Seats the peer in a room found for it: here, or by sending it to the room's process. `name` and
    // `options` are the request's, for a search made again when the room has no seat after all.
    void EnterOrRedirect(Peer& peer, Room& room, MessageType operation, std::string name = {},
                         RoomOptions options = {});
    void Redirect(Peer& peer, MessageType operation, const std::string& address, const std::string& name,
                  const std::string& seat = {});
    // In a fleet, a seat is the fleet's to give: the peer enters a room of this process once the fleet has
    // taken a seat for it (the one held under `ticket`, if it brought one), and is sent to another's once
    // the fleet holds one for it there.
    void SeatHere(Peer& peer, Room& room, MessageType operation, std::string name, RoomOptions options,
                  const std::string& ticket);
    void HoldThere(Peer& peer, MessageType operation, const std::string& owner, const std::string& roomName,
                   std::string name, RoomOptions options);
    void OnSeatAnswered(std::uint64_t request, SeatAnswer answer);
    // What the fleet is told of a room of this process: made, counted again, gone.
    void TellSeats(SeatNews::Kind kind, const Room& room, const std::string& ticket = {});
    // Asks the fleet about the name and holds the request until it answers.
    void AskFleet(Peer& peer, MessageType operation, std::string name, RoomOptions options, bool claim);
    // A join of a name this process has no room of: sent to the process that has it, or refused.
    void JoinElsewhere(Peer& peer, const std::string& name, MessageType operation);
    // Whether a join-or-create of a room another process has was sent there (or seated elsewhere).
    bool JoinOrCreateElsewhere(Peer& peer, const std::string& name, RoomOptions& options);
    // Whether a room request must wait: one already waits for the fleet. Refuses it when so.
    bool Waiting(Peer& peer, MessageType operation);
    void OnNameAnswered(std::uint64_t request, const NameAnswer& answer);
    void SetRemoteRooms(std::vector<FleetProcess> processes);
};

// Players seated in the room: its members here, or what its process tells.
std::int32_t Seated(const Room& room);
// Players the room takes at most.
std::int32_t Capacity(const RoomState& state);

// Encoded size of a room's properties, near enough to bound them.
std::size_t PropertyBytes(const Properties& properties);

}  // namespace net::room
