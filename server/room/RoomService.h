#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/room/RoomCore.h"
#include "server/Service.h"
#include "server/TlsFiles.h"
#include "server/room/RedisFleet.h"

namespace server::room {

struct RoomServiceOptions {
    net::room::RoomCoreOptions core = [] {
        net::room::RoomCoreOptions options;
        options.lobbyUpdateInterval = std::chrono::milliseconds(100);
        return options;
    }();
    // Connections past this are closed at once, so the process keeps descriptors for its other work. 0: what
    // the process's descriptor limit allows (raised to its hard limit at start), less 1,024 kept for the
    // store, the logs and HTTP (a quarter of a limit below 2,048).
    std::size_t maxConnections = 0;
    // Connections open at once from one address (whatever their ports); past it a new one is refused as
    // a full server is.
    std::size_t maxConnectionsPerAddress = 256;
    // A client whose unsent frames pass this has stopped reading and is disconnected.
    std::size_t maxSendQueueBytes = std::size_t{1024} * 1024;
    // How often time-outs are checked and batched lobby updates go out.
    std::chrono::milliseconds tickInterval{100};
    // TLS around the frames with these files when set; plain TCP otherwise.
    TlsFiles tls;
    // A TLS client that has not finished its handshake by then is let go (checked every tick).
    std::chrono::milliseconds handshakeTimeout{10'000};
    // One room process of a fleet that shares its lobby through this Redis; a lone server without. An
    // empty address is the listening host and port.
    std::optional<RedisFleetOptions> fleet;
};

// The room service over TCP: length-prefixed MessagePack frames, the room core on one thread of its own
// (asio). Each connection waits for its socket to have bytes and reads them into the service's one buffer,
// and writes without waiting where the socket has room, so a relay costs a read and a write per receiver
// and nothing more. With TLS files the same frames go inside TLS (OpenSSL on the socket): a connection
// meets the core once its handshake is done, and writes what has gathered with one write under way at a
// time.
class RoomService : public Service {
public:
    explicit RoomService(RoomServiceOptions options = {});
    ~RoomService() override;

    std::string_view Name() const override { return "room"; }
    int Start(const std::string& host, int port) override;
    void Stop() override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace server::room
