#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/room/Transport.h"
#include "server/room/core/RoomCore.h"

namespace sdk::room {

// The room core in memory, for tests that run several Apps in one process: every RoomClient made with
// Transports() is one more device connected to it. Messages are handled at once on the sending thread;
// the clients still take their answers between frames.
class InMemoryRoomServer {
public:
    using ClockFunction = std::function<server::room::Clock::time_point()>;

    // clock: the core's idea of now (time-outs, rate); the steady clock when not given.
    explicit InMemoryRoomServer(server::room::RoomCoreOptions options = {}, ClockFunction clock = {});
    ~InMemoryRoomServer();
    InMemoryRoomServer(const InMemoryRoomServer&) = delete;
    InMemoryRoomServer& operator=(const InMemoryRoomServer&) = delete;

    TransportFactory Transports();

    // Time-outs at the clock's now.
    void Tick();
    // Ends every connection as a network failure would: the clients hear their connection close.
    void DropAllConnections();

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
