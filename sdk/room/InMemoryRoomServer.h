#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/room/RoomCore.h"
#include "sdk/room/Transport.h"

namespace sdk::room {

// The room core in memory, for tests that run several Apps in one process: every RoomClient made with
// Transports() is one more device connected to it. Messages are handled at once on the sending thread;
// the clients still take their answers between frames. No connection here dies silently, so the core's
// silence and hello time-outs are off; kept seats expire on the clock, at Pump.
//
// It can also be a bad network for one client. A client is named by the player name of its hello, and the
// faults set for a name hold for every connection of that name, reconnections included. They act on the
// client's deliveries, what the room sends it; what the client sends still reaches the room at once.
class InMemoryRoomServer {
public:
    using ClockFunction = std::function<net::room::Clock::time_point()>;
    using DeliveryMatch = std::function<bool(const net::room::ServerMessage& message)>;

    // How held deliveries are handed over. Mixed: another interleaving of their senders, as a relay of
    // several processes may deliver them; each sender's own deliveries still come in the order sent. The
    // sender of a remote call is its caller, of an object its owner, of an arrival or a departure that
    // player; the room's own messages are one sender more.
    enum class ReleaseOrder { AsSent, Mixed };

    // clock: the core's idea of now (time-outs, rate) and the clock of delays; the steady clock when not
    // given.
    explicit InMemoryRoomServer(net::room::RoomCoreOptions options = {}, ClockFunction clock = {});
    ~InMemoryRoomServer();
    InMemoryRoomServer(const InMemoryRoomServer&) = delete;
    InMemoryRoomServer& operator=(const InMemoryRoomServer&) = delete;

    TransportFactory Transports();

    // Time-outs at the clock's now.
    void Tick();
    // Ends every connection as a network failure would: the clients hear their connection close.
    void DropAllConnections();
    // Stops as the server process does: every client is told the server is going, then closed.
    void Stop();

    // ---- faults on the way to one client ----
    // Its deliveries wait here, in order, until Release: a stalled link, or a client that stopped reading.
    void Hold(const std::string& player);
    // Hands over what was held and delivers as things come again. `seed` picks the Mixed interleaving.
    void Release(const std::string& player, ReleaseOrder order = ReleaseOrder::AsSent,
                 std::uint32_t seed = 1);
    // Each delivery waits this long on the clock, in order; Pump hands over the ones that are due. Zero
    // delivers again as things come, after what is still waiting.
    void Delay(const std::string& player, std::chrono::milliseconds delay);
    // Deliveries that match are lost on the way; an empty match loses none again.
    void DropDeliveries(const std::string& player, DeliveryMatch which);
    // Ends the client's connection now as a broken network would: the client and the room both hear of it,
    // and what was held or delayed for it is lost. The client may connect again at once.
    void Cut(const std::string& player);
    // Unreachable: the client's connection is cut now, and so is every new one as soon as its hello names
    // the player, until it is reachable again.
    void SetReachable(const std::string& player, bool reachable);
    // Cuts the client just before the first delivery that matches would reach it (that one is lost too).
    void CutWhen(const std::string& player, DeliveryMatch when);
    // Hands over the delayed deliveries that are due, and lets the core expire kept seats and send its
    // batched lobby updates at the clock's now.
    void Pump();
    // What waits for the client: held and delayed deliveries.
    std::size_t Waiting(const std::string& player) const;

    // A match for the remote calls of that name.
    static DeliveryMatch CallNamed(std::string name);

    std::size_t ConnectionCount() const;
    std::size_t RoomCount() const;
    // What the core logged.
    std::vector<std::string> LogLines() const;
    bool Logged(std::string_view text) const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace sdk::room
