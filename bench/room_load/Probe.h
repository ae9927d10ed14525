#pragma once

#include <asio.hpp>
#include <asio/ssl.hpp>
#include <atomic>
#include <chrono>
#include <vector>

#include "bench/room_load/LoadClient.h"

namespace room_load {

// Two devices of their own in a duel room of their own, on threads of their own with blocking sockets:
// one sends a call to all via the server, waits for it to come back, pauses, and sends the next, while the
// other only reads. Beside the fleet it shows what the server adds to a relayed call when the measuring
// client is never busy with other clients, as the bare TCP control does for the machine. With a client
// context the devices speak TLS.
std::vector<RoundTrip> ProbeRoundTrips(const asio::ip::tcp::endpoint& server, const std::string& gameVersion,
                                       std::chrono::microseconds pause, const std::atomic<bool>& stop,
                                       asio::ssl::context* tls = nullptr);

// One device after another, `count` of them, each alone with the server: it connects, handshakes over
// TLS, says hello, waits for its welcome and closes. The milliseconds of each TLS handshake (from the TCP
// connection to done; none over plain TCP) and of each whole arrival (from connect to welcome).
struct Arrivals {
    std::vector<double> handshakes;
    std::vector<double> welcomes;
};
Arrivals TimeArrivals(const asio::ip::tcp::endpoint& server, const std::string& gameVersion, int count,
                      asio::ssl::context* tls);

}  // namespace room_load
