#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "sdk/room/Transport.h"

namespace sdk::room {

// The room client's TCP connection to tallyra-server, on a network thread of its own. It keeps a quiet
// connection alive with pings and ends it when the server has said nothing for too long. With TLS the
// frames go inside TLS (OpenSSL through asio's stream), and a server whose certificate does not verify is
// a connection that failed, its reason in the log.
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
        // TLS to the room service. The server's certificate must chain to the system's CA store, or, when
        // `caFile` names a PEM file, to its certificates alone; and it must be for the host connected to
        // (its name or IP address).
        bool tls = false;
        std::string caFile;
    };

    TcpTransport(std::string host, int port, Options options);
    TcpTransport(std::string host, int port) : TcpTransport(std::move(host), port, Options{}) {}
    ~TcpTransport() override;

    void Open(Handler handler) override;
    void Send(const net::room::Frame& frame) override;
    void Close() override;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

TransportFactory TcpTransportTo(std::string host, int port, TcpTransport::Options options);
// TCP transports to wherever a redirect points, with these options.
RedirectTransports TcpRedirects(TcpTransport::Options options);

}  // namespace sdk::room
