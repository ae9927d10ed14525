#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "net/room/Fleet.h"
#include "net/room/Limits.h"
#include "net/room/LogLimiter.h"
#include "net/room/Outbox.h"
#include "net/room/Protocol.h"

namespace net::room {

using Clock = std::chrono::steady_clock;

struct RoomCoreOptions {
    // A client that sends nothing (its pings included) for this long is let go and its room is told.
    std::chrono::milliseconds timeout{10'000};
    // A ping is answered only on a connection the server has sent nothing for this long: any frame tells
    // the client that the server is there, so on a busy server most pings cost no write.
    std::chrono::milliseconds pongAfterQuiet{1'000};
    // A connection that has not said hello by then is closed.
    std::chrono::milliseconds helloTimeout{5'000};
    // Sending faster than this, past the burst, ends the connection.
    double messagesPerSecond = 300;
    double burstMessages = 600;
    // Messages refused for their content before the connection is ended.
    int maxRefusals = 20;
    // How often lobby members get their room-list updates; 0 sends them after every message.
    std::chrono::milliseconds lobbyUpdateInterval{0};
    std::size_t maxBufferedCalls = kMaxBufferedCalls;
    std::size_t maxBufferedBytes = kMaxBufferedBytes;
    // Log lines of one kind (refused, let go, disconnected) about one host, whatever its port, per window;
    // the rest are counted and told in one line. A client that reconnects cannot fill the disk either.
    LogLimiterOptions logLimits{.linesPerWindow = 20, .window = std::chrono::seconds(60), .maxKeys = 1024};
    // A player whose connection breaks (or goes silent) keeps its seat, objects and buffered calls this
    // long, for a rejoin with the token it was given on entering; 0 keeps none. Leaving the room, or a
    // connection the server ends for another reason, frees the seat at once.
    std::chrono::milliseconds seatKept{15'000};
    // Rooms one connection may make a minute, and one address (all its connections together); each may
    // make that many at once, and the allowance comes back evenly over the minute. A connection also has
    // at most roomsPerConnection rooms it made alive at once (a room lives while a seat in it is taken or
    // kept). Creations past any of these are refused and the connection goes on.
    double roomsPerConnectionMinute = 10;
    double roomsPerAddressMinute = 120;
    std::size_t roomsPerConnection = 4;
    // In a fleet: seats one address may have held a minute in other processes' rooms for its players on
    // their way there (each connection holds one at a time); past it a join elsewhere is refused.
    double seatHoldsPerAddressMinute = 120;
    // Rooms the service holds at once, the operator's measure of what one process is given to carry; 0
    // sets no bound beyond the connections'. A creation past it is refused and the connection goes on.
    std::size_t maxRooms = 0;
};

// The room service without sockets: lobbies and their room lists, rooms with players, actor numbers and a
// master client, remote calls relayed to target groups in one order per room, buffered calls and
// networked objects kept for later arrivals and removed with their sender, seats kept for a while for
// players whose connection broke, synchronized scene names, limits, rate and time-outs. A transport feeds it
// whole frame payloads and sends the frames it gets back through its Outbox. Not thread-safe: one thread
// drives it.
class RoomCore {
public:
    using LogSink = std::function<void(std::string_view line)>;

    RoomCore(Outbox& outbox, LogSink log, RoomCoreOptions options = {});
    ~RoomCore();
    RoomCore(const RoomCore&) = delete;
    RoomCore& operator=(const RoomCore&) = delete;

    // A new connection; address names the peer in log lines ("127.0.0.1:40412").
    void Connected(PeerId peer, std::string address, Clock::time_point now);
    // One frame's payload from the peer.
    void Received(PeerId peer, std::span<const std::uint8_t> payload, Clock::time_point now);
    // The connection ended on the transport's side; the reason goes to the log. Unknown peers are ignored.
    void Disconnected(PeerId peer, std::string_view reason);
    // Ends a peer from the transport's side for a reason of its own (a broken stream, a full send queue):
    // logs it, tells the peer why when it can, forgets it and closes it through the Outbox.
    void Drop(PeerId peer, GoodbyeReason reason, std::string_view why);
    // Time-outs, kept seats that expire, the lobby updates when they are batched, and the count of log
    // lines held back in a window that has ended. Call it a few times a second.
    void Tick(Clock::time_point now);
    // What the Outbox was asked to tell has happened: everything queued for the peer has been written. The
    // peer's room list, sent a part at a time, goes on with its next part.
    void Drained(PeerId peer);
    // Logs how many lines are held back in windows still running (when the service stops).
    void TellHeldBackLines();

    // ---- a fleet of room processes that share one lobby ----
    // From now on this core is one process of a fleet: its lobbies list the other processes' rooms too,
    // names are claimed through the link before a room of that name is made, a seat is taken through it
    // before a player enters, and a request for a room of another process is answered with a redirect to
    // it once the link holds a seat there. The link outlives the core; it only queues what
    // it is asked (it never calls back into the core from inside the call).
    void JoinFleet(FleetLink& link);
    // The other processes and their rooms as the fleet's shared state holds them now: replaces the last.
    void SetFleetRooms(std::vector<FleetProcess> others);
    // The link's answers to AskName and AskSeat.
    void NameAnswered(std::uint64_t request, const NameAnswer& answer);
    void SeatAnswered(std::uint64_t request, SeatAnswer answer);
    // This process's rooms, for the shared state, and a count that grows whenever they change.
    std::vector<FleetRoom> OwnRooms() const;
    std::uint64_t OwnChanges() const;

    std::size_t PeerCount() const;
    std::size_t RoomCount() const;
    const RoomCoreOptions& Options() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace net::room
