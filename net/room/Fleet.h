#pragma once

// What the room core knows of the other room processes of its fleet, and what it asks of them. The core
// stays without sockets: the service carries these to and from the shared store (server/room/RedisFleet, a
// FleetLink).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/room/Protocol.h"

namespace net::room {

// One room as the fleet's shared state tells it: this process's rooms go out in this form, and the other
// processes' rooms come back in it.
struct FleetRoom {
    std::string version;
    LobbyId lobby;
    std::string name;
    std::int32_t players = 0;
    std::int32_t maxPlayers = 0;
    bool open = true;
    bool listed = true;
    bool matchmaking = false;
    Properties properties;  // only the listed ones

    friend bool operator==(const FleetRoom&, const FleetRoom&) = default;
};

// The key of a room of this name in this game version: rooms of different versions never meet.
std::string RoomKeyOf(const std::string& version, const std::string& name);

// Another room process: where its clients connect, and its rooms.
struct FleetProcess {
    std::string address;
    std::vector<FleetRoom> rooms;
};

// A process's rooms in the shared state stay below these; a process's entry past them is not read at all.
inline constexpr std::size_t kMaxFleetRoomsPerProcess = 200'000;
inline constexpr std::size_t kMaxFleetEntryBytes = std::size_t{32} * 1024 * 1024;

// A process's entry in the shared state: its address and rooms, MessagePack like the protocol's frames.
std::vector<std::uint8_t> EncodeFleetProcess(const FleetProcess& process);
// Nothing when the bytes are not such an entry, or break a bound (names, counts, properties, sizes).
std::optional<FleetProcess> DecodeFleetProcess(std::span<const std::uint8_t> bytes);

// The fleet's answer about one room name.
struct NameAnswer {
    bool reached = true;   // false: the shared state could not be asked; nothing is known
    bool claimed = false;  // the name is this process's now
    std::string owner;     // the address of the process that holds the name, when another does
};

// A seat asked of the fleet, which counts the seats of every room in the shared state: a player is seated
// in a room, here or in another process, only once the fleet has a seat for it there, so two processes
// never hand out one last seat twice.
struct SeatQuestion {
    std::string roomKey;
    // The room's process; empty for a room of this one.
    std::string owner;
    // Held for a player sent to another process (for a few seconds, under `ticket`), or else taken now in
    // a room of this one: with `ticket`, the seat held under it (another process held it for this player)
    // if it still is, and any free seat if not.
    bool hold = false;
    std::string ticket;
    // For a room of this one: its seats as this process knows them, from which the count is made again
    // when the shared state has none (it lost its data, or the room is a moment old).
    std::int32_t capacity = 0;
    bool open = true;
    std::int32_t seated = 0;
};

enum class SeatAnswer {
    Seated,     // held or taken
    Full,       // every seat is taken or held
    Closed,     // the room takes no one
    Gone,       // the room or its process has gone
    Unknown,    // the shared state has no count for that room (it is a moment old, or the state lost it)
    Unreached,  // the shared state could not be asked: a room of this process seats the player as a lone
                // server would, and one elsewhere is left to its process
};

// What a process tells the fleet of its rooms' seats; nothing comes back, and each may be told twice.
// Made: a room of this process, counted anew. Counted: its seats as they are now (a seat freed, the room
// opened or closed, a seat taken while the fleet could not be asked). Gone: the room ended. Released: a
// seat this process held in another's room for a player who asks for another room now.
struct SeatNews {
    enum class Kind { Made, Counted, Gone, Released };
    Kind kind = Kind::Made;
    std::string roomKey;
    std::int32_t capacity = 0;  // Made, Counted
    bool open = true;           // Made, Counted
    // Made, Counted: the players seated, with the seats asked of the fleet before this news (taken first).
    std::int32_t seated = 0;
    // Counted: a held seat taken while the fleet could not be asked, no longer held; Released: the hold.
    std::string ticket;
};

// What the core asks of the fleet. Answers come back on the core's thread, through RoomCore::NameAnswered
// and RoomCore::SeatAnswered; seat questions and news are carried out in the order they are given.
class FleetLink {
public:
    virtual ~FleetLink() = default;
    // The address this process's clients are sent to ("HOST:PORT").
    virtual const std::string& Address() const = 0;
    // Claim the room key for a room of this process (claim), or ask who holds it (!claim).
    virtual void AskName(std::uint64_t request, const std::string& roomKey, bool claim) = 0;
    virtual void AskSeat(std::uint64_t request, const SeatQuestion& question) = 0;
    virtual void TellSeats(const SeatNews& news) = 0;
};

}  // namespace net::room
