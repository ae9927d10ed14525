#pragma once

#include <string>
#include <string_view>

namespace server {

// One listener of tallyra-server (the HTTP backend, the room service). main() starts every service in
// its list on the same host, prints where each listens, and stops them in reverse order.
class Service {
public:
    virtual ~Service() = default;
    // The name in the "listening" line: "http", "room".
    virtual std::string_view Name() const = 0;
    // Binds host:port (port 0 picks a free port) and serves on threads of its own. Returns the bound port;
    // throws std::runtime_error when it cannot bind.
    virtual int Start(const std::string& host, int port) = 0;
    // Stops accepting, finishes or drops the connections, joins its threads. Safe to call twice.
    virtual void Stop() = 0;
};

}  // namespace server
