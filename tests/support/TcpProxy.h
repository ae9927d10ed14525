#pragma once

// A loopback TCP proxy between game clients and a real server, for tests of a bad network: it forwards
// bytes both ways until told to stall one direction (the bytes wait in the sockets, as on a link that has
// stopped moving, and flow again on Resume) or to cut every connection (the client's side is reset, as a
// broken link breaks; the server's side is closed). While it refuses, a new connection is reset at once.

#include <array>
#include <asio.hpp>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tallyra::test {

class TcpProxy {
public:
    enum class Direction { ToServer = 0, ToClient = 1 };

    // Listens on 127.0.0.1 on a free port and forwards every connection to host:port.
    TcpProxy(const std::string& host, int port)
        : acceptor_(io_), upstream_(asio::ip::make_address(host), static_cast<unsigned short>(port)) {
        acceptor_.open(asio::ip::tcp::v4());
        acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
        acceptor_.bind({asio::ip::make_address("127.0.0.1"), 0});
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        Accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~TcpProxy() {
        asio::post(io_, [this] {
            std::error_code ignored;
            acceptor_.close(ignored);
            for (auto& link : links_) {
                link->Close(false);
            }
            io_.stop();
        });
        thread_.join();
    }
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    std::string Host() const { return "127.0.0.1"; }
    int Port() const { return port_; }
    // The connections accepted so far.
    int Accepted() const { return accepted_; }

    void Stall(Direction direction) {
        asio::post(io_, [this, direction] { stalled_[Index(direction)] = true; });
    }
    void Resume(Direction direction) {
        asio::post(io_, [this, direction] {
            stalled_[Index(direction)] = false;
            for (auto& link : links_) {
                link->Pump(direction);
            }
        });
    }
    void Cut() {
        asio::post(io_, [this] {
            for (auto& link : links_) {
                link->Close(true);
            }
            links_.clear();
        });
    }
    // New connections go to host:port from now on (a server started again elsewhere).
    void SetUpstream(const std::string& host, int port) {
        asio::post(io_, [this, host, port] {
            upstream_ = {asio::ip::make_address(host), static_cast<unsigned short>(port)};
        });
    }
    void Refuse(bool refuse) {
        asio::post(io_, [this, refuse] { refusing_ = refuse; });
    }

private:
    static int Index(Direction direction) { return static_cast<int>(direction); }

    struct Link : std::enable_shared_from_this<Link> {
        Link(TcpProxy& proxy, asio::ip::tcp::socket client)
            : proxy(proxy), client(std::move(client)), server(proxy.io_) {}

        // Reads one chunk and writes it on, unless the direction is stalled: a chunk read meanwhile waits
        // here, unwritten, until the direction resumes.
        void Pump(Direction direction) {
            const int d = Index(direction);
            if (closed || busy[d]) {
                return;
            }
            if (held[d] > 0) {
                if (!proxy.stalled_[d]) {
                    Write(direction);
                }
                return;
            }
            if (proxy.stalled_[d]) {
                return;
            }
            busy[d] = true;
            auto& from = direction == Direction::ToServer ? client : server;
            from.async_read_some(asio::buffer(buffers[d]), [self = shared_from_this(), direction, d](
                                                               std::error_code error, std::size_t got) {
                self->busy[d] = false;
                if (error || self->closed) {
                    self->Close(false);
                    return;
                }
                self->held[d] = got;
                self->Pump(direction);
            });
        }

        void Write(Direction direction) {
            const int d = Index(direction);
            busy[d] = true;
            auto& to = direction == Direction::ToServer ? server : client;
            asio::async_write(to, asio::buffer(buffers[d], held[d]),
                              [self = shared_from_this(), direction, d](std::error_code error, std::size_t) {
                                  self->busy[d] = false;
                                  self->held[d] = 0;
                                  if (error) {
                                      self->Close(false);
                                      return;
                                  }
                                  self->Pump(direction);
                              });
        }

        // reset: the client's side is reset rather than closed, as when the network breaks.
        void Close(bool reset) {
            if (closed) {
                return;
            }
            closed = true;
            std::error_code ignored;
            if (reset) {
                client.set_option(asio::socket_base::linger(true, 0), ignored);
            }
            client.close(ignored);
            server.close(ignored);
        }

        TcpProxy& proxy;
        asio::ip::tcp::socket client;
        asio::ip::tcp::socket server;
        std::array<std::array<std::uint8_t, 16 * 1024>, 2> buffers{};
        std::array<bool, 2> busy{};         // a read or a write under way
        std::array<std::size_t, 2> held{};  // bytes read and not yet written
        bool closed = false;
    };

    void Accept() {
        acceptor_.async_accept([this](std::error_code error, asio::ip::tcp::socket socket) {
            if (error) {
                return;
            }
            ++accepted_;
            auto link = std::make_shared<Link>(*this, std::move(socket));
            if (refusing_) {
                link->Close(true);
                Accept();
                return;
            }
            links_.push_back(link);
            link->server.async_connect(upstream_, [link](std::error_code connected) {
                if (connected) {
                    link->Close(true);
                    return;
                }
                std::error_code ignored;
                link->server.set_option(asio::ip::tcp::no_delay(true), ignored);
                link->client.set_option(asio::ip::tcp::no_delay(true), ignored);
                link->Pump(Direction::ToServer);
                link->Pump(Direction::ToClient);
            });
            Accept();
        });
    }

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    asio::ip::tcp::endpoint upstream_;
    int port_ = 0;
    std::array<bool, 2> stalled_{};  // on the proxy's thread only, as is refusing_
    bool refusing_ = false;
    std::atomic<int> accepted_{0};
    std::vector<std::shared_ptr<Link>> links_;
    std::thread thread_;
};

}  // namespace tallyra::test
