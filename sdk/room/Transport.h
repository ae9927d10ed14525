#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/room/Frame.h"

namespace sdk::room {

// How the room client reaches the room core: TCP to tallyra-server, or in memory for tests.
class Transport {
public:
    // Called from any thread, in order; none after Close has returned.
    struct Handler {
        std::function<void()> opened;
        std::function<void(const std::string& reason)> failed;  // could not connect
        std::function<void(std::vector<std::uint8_t> payload)> received;
        std::function<void(const std::string& reason)> closed;  // after opened
    };

    virtual ~Transport() = default;
    virtual void Open(Handler handler) = 0;
    virtual void Send(const net::room::Frame& frame) = 0;
    virtual void Close() = 0;
};

using TransportFactory = std::function<std::unique_ptr<Transport>()>;
// Transports to a room process a server redirects the client to, by host and port, made as the client's
// own are (the same TLS settings).
using RedirectTransports = std::function<std::unique_ptr<Transport>(const std::string& host, int port)>;

}  // namespace sdk::room
