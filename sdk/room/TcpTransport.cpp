#include "sdk/room/TcpTransport.h"

#include <array>
#include <asio.hpp>
#include <deque>
#include <thread>

#include "sdk/room/RoomClient.h"
#include "server/room/core/FrameDecoder.h"

namespace sdk::room {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

struct TcpTransport::Impl : std::enable_shared_from_this<Impl> {
    Impl(std::string host, int port, Options options)
        : host(std::move(host)), port(port), options(options), socket(io), timer(io), pingTimer(io) {}

    std::string host;
    int port;
    Options options;
    asio::io_context io;
    tcp::socket socket;
    asio::steady_timer timer;  // the connect limit, then the close flush
    asio::steady_timer pingTimer;
    std::thread thread;
    Handler handler;
    server::room::FrameDecoder decoder;
    std::deque<server::room::Frame> queue;
    std::vector<server::room::Frame> writing;
    std::array<std::uint8_t, std::size_t{16} * 1024> buffer{};
    Clock::time_point lastHeard;
    // What crossed the connection since the last keep-alive tick.
    bool sentSinceTick = false;
    bool heardSinceTick = false;
    std::uint32_t pingToken = 0;
    bool open = false;
    bool closing = false;
    bool done = false;

    // Ends the connection; the handler hears why unless the client closed it.
    void Finish(const std::string& reason, bool tell) {
        if (done) {
            return;
        }
        done = true;
        std::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        timer.cancel();
        pingTimer.cancel();
        if (tell) {
            if (open) {
                handler.closed(reason);
            } else {
                handler.failed(reason);
            }
        }
    }

    void Connect() {
        tcp::resolver resolver(io);
        std::error_code error;
        auto endpoints = resolver.resolve(host, std::to_string(port), error);
        if (error) {
            Finish("cannot resolve " + host + ": " + error.message(), true);
            return;
        }
        timer.expires_after(options.connectTimeout);
        timer.async_wait([this](std::error_code e) {
            if (!e && !open) {
                Finish("no answer from " + host + ":" + std::to_string(port), true);
            }
        });
        asio::async_connect(socket, endpoints, [this](std::error_code e, const tcp::endpoint&) {
            if (done) {
                return;
            }
            if (e) {
                Finish("cannot connect to " + host + ":" + std::to_string(port) + ": " + e.message(), true);
                return;
            }
            timer.cancel();
            std::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            open = true;
            lastHeard = Clock::now();
            handler.opened();
            Read();
            Ping();
            if (!queue.empty()) {
                Write();
            }
        });
    }

    void Read() {
        socket.async_read_some(asio::buffer(buffer), [this](std::error_code error, std::size_t got) {
            if (done) {
                return;
            }
            if (error) {
                Finish(error == asio::error::eof ? "closed by the server" : error.message(), true);
                return;
            }
            lastHeard = Clock::now();
            heardSinceTick = true;
            auto result =
                decoder.Feed(std::span<const std::uint8_t>(buffer.data(), got), [this](auto payload) {
                    handler.received(std::vector<std::uint8_t>(payload.begin(), payload.end()));
                    return true;
                });
            if (result != server::room::FrameDecoder::Error::None) {
                Finish(std::string("bad stream from the server: ") + server::room::FrameErrorText(result),
                       true);
                return;
            }
            Read();
        });
    }

    // Keeps the connection alive: a tick that finds it quiet either way since the tick before sends a ping.
    // The server then hears from the client at least every two intervals, and answers a ping on a
    // connection it has left quiet, so the client hears from the server as often.
    void Ping() {
        pingTimer.expires_after(options.pingInterval);
        pingTimer.async_wait([this](std::error_code error) {
            if (error || done) {
                return;
            }
            if (Clock::now() - lastHeard > options.silenceTimeout) {
                Finish("server timed out", true);
                return;
            }
            if (!sentSinceTick || !heardSinceTick) {
                Queue(
                    server::room::Encode(server::room::ClientMessage{server::room::msg::Ping{++pingToken}}));
            }
            sentSinceTick = false;
            heardSinceTick = false;
            Ping();
        });
    }

    void Queue(server::room::Frame frame) {
        if (done) {
            return;
        }
        queue.push_back(std::move(frame));
        sentSinceTick = true;
        if (open && writing.empty()) {
            Write();
        }
    }

    void Write() {
        std::vector<asio::const_buffer> buffers;
        while (!queue.empty() && writing.size() < 64) {
            writing.push_back(std::move(queue.front()));
            queue.pop_front();
            buffers.emplace_back(writing.back()->data(), writing.back()->size());
        }
        asio::async_write(socket, buffers, [this](std::error_code error, std::size_t) {
            writing.clear();
            if (done) {
                return;
            }
            if (error) {
                Finish("write failed: " + error.message(), true);
                return;
            }
            if (!queue.empty()) {
                Write();
            } else if (closing) {
                Finish("closed by the client", false);
            }
        });
    }

    void BeginClose() {
        closing = true;
        if (!open || (queue.empty() && writing.empty())) {
            Finish("closed by the client", false);
            return;
        }
        timer.expires_after(options.closeFlush);
        timer.async_wait([this](std::error_code) { Finish("closed by the client", false); });
    }
};

TcpTransport::TcpTransport(std::string host, int port, Options options)
    : impl_(std::make_shared<Impl>(std::move(host), port, options)) {}

TcpTransport::~TcpTransport() {
    Close();
}

void TcpTransport::Open(Handler handler) {
    impl_->handler = std::move(handler);
    asio::post(impl_->io, [impl = impl_.get()] { impl->Connect(); });
    impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

void TcpTransport::Send(const server::room::Frame& frame) {
    asio::post(impl_->io, [impl = impl_.get(), frame] { impl->Queue(frame); });
}

void TcpTransport::Close() {
    if (!impl_->thread.joinable()) {
        return;
    }
    asio::post(impl_->io, [impl = impl_.get()] { impl->BeginClose(); });
    impl_->thread.join();
}

TransportFactory TcpTransportTo(std::string host, int port) {
    return [host = std::move(host), port] { return std::make_unique<TcpTransport>(host, port); };
}

}  // namespace sdk::room
