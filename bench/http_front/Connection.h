#pragma once

#include <asio.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace http_front {

using Clock = std::chrono::steady_clock;
using asio::ip::tcp;

// One HTTP/1.1 answer as read off the wire.
struct Response {
    int status = 0;
    // The server said it closes the connection after this answer (or gave no length and did).
    bool close = false;
    std::string body;
};

// A client's TCP connection to the server under test, with a deadline: once it passes, the socket is closed,
// which ends whatever wait is pending on it. Lives on one io_context thread; made with make_shared, as the
// deadline's wait holds a weak reference to it.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    explicit Connection(asio::io_context& io) : socket_(io), deadline_(io) {}

    // From `source` (a loopback address, port chosen by the system), Nagle off.
    asio::awaitable<bool> Connect(const tcp::endpoint& server, const asio::ip::address& source);
    asio::awaitable<bool> Write(std::string_view bytes);
    // Reads one answer (Content-Length or chunked body); nothing when the connection ended first or the
    // answer cannot be read.
    asio::awaitable<std::optional<Response>> ReadResponse();
    // Discards whatever comes until the server closes the connection or the deadline passes. Returns
    // the status of the first answer seen meanwhile (0 when none).
    asio::awaitable<int> WaitForClose();

    void SetDeadline(Clock::duration within);
    void ClearDeadline();
    bool TimedOut() const { return timedOut_; }
    bool IsOpen() const { return socket_.is_open(); }
    // The error that ended the last failed step (eof when the server closed).
    asio::error_code LastError() const { return error_; }
    void Close();

private:
    asio::awaitable<bool> Fill();

    tcp::socket socket_;
    asio::steady_timer deadline_;
    std::string buffer_;
    asio::error_code error_;
    bool timedOut_ = false;
};

// The text of a request with Host and, when there is a body, Content-Type: application/json.
std::string RequestText(std::string_view method, std::string_view path, std::string_view headers = {},
                        std::string_view body = {});

// One request on a connection of its own, run on the calling thread; nothing when it failed or took longer
// than `timeout`.
std::optional<Response> FetchOnce(const tcp::endpoint& server, const std::string& request,
                                  Clock::duration timeout);

}  // namespace http_front
