#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "sdk/room/Transport.h"

namespace sdk::room {

// The room client's TCP connection to tallyra-server, on a network thread of its own. It keeps a quiet
// connection alive with pings and ends it when the server has said nothing for too long.
class TcpTransport final : public Transport {
public:
    struct Options {
        std::chrono::milliseconds connectTimeout{5'000};
        // A ping goes out when a whole interval passed without a frame sent or without one heard; it should
        // stay above the server's wait before it answers a ping (a second). The server lets a client go
        // after 10 s of silence, and a client is silent for two intervals at most.
        std::chrono::milliseconds pingInterval{3'000};
        std::chrono::milliseconds silenceTimeout{10'000};
        // Close waits this long at most for what is still queued to go out.
        std::chrono::milliseconds closeFlush{250};
    };

    TcpTransport(std::string host, int port, Options options);
    TcpTransport(std::string host, int port) : TcpTransport(std::move(host), port, Options{}) {}
    ~TcpTransport() override;

    void Open(Handler handler) override;
    void Send(const server::room::Frame& frame) override;
    void Close() override;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace sdk::room
