#include "bench/http_front/Connection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>

#include <algorithm>
#include <charconv>

#ifndef IP_BIND_ADDRESS_NO_PORT
#define IP_BIND_ADDRESS_NO_PORT 24
#endif

namespace http_front {
namespace {

// An answer's head past this is refused: the server's are a few hundred bytes.
constexpr std::size_t kMaxHeadBytes = 64 * 1024;
constexpr std::size_t kMaxBodyBytes = 4 * 1024 * 1024;

auto Redirect(asio::error_code& error) {
    return asio::redirect_error(asio::use_awaitable, error);
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

struct Head {
    int status = 0;
    bool close = false;
    bool chunked = false;
    std::optional<std::size_t> length;
};

std::optional<Head> ParseHead(std::string_view head) {
    Head parsed;
    auto lineEnd = head.find("\r\n");
    std::string_view statusLine = head.substr(0, lineEnd);
    if (statusLine.size() < 12 || statusLine.substr(0, 5) != "HTTP/") {
        return std::nullopt;
    }
    bool http10 = statusLine.substr(5, 3) == "1.0";
    if (std::from_chars(statusLine.data() + 9, statusLine.data() + 12, parsed.status).ec != std::errc()) {
        return std::nullopt;
    }
    bool keepAlive = false;
    std::size_t at = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
    while (at < head.size()) {
        auto end = head.find("\r\n", at);
        std::string_view line = head.substr(at, end == std::string_view::npos ? head.size() - at : end - at);
        at = end == std::string_view::npos ? head.size() : end + 2;
        auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        std::string_view name = Trim(line.substr(0, colon));
        std::string_view value = Trim(line.substr(colon + 1));
        if (SameText(name, "content-length")) {
            std::size_t length = 0;
            if (std::from_chars(value.data(), value.data() + value.size(), length).ec != std::errc() ||
                length > kMaxBodyBytes) {
                return std::nullopt;
            }
            parsed.length = length;
        } else if (SameText(name, "transfer-encoding")) {
            parsed.chunked = value.size() >= 7 && SameText(value.substr(value.size() - 7), "chunked");
        } else if (SameText(name, "connection")) {
            parsed.close = parsed.close || SameText(value, "close");
            keepAlive = keepAlive || SameText(value, "keep-alive");
        }
    }
    parsed.close = parsed.close || (http10 && !keepAlive);
    return parsed;
}

}  // namespace

asio::awaitable<bool> Connection::Connect(const tcp::endpoint& server, const asio::ip::address& source) {
    asio::error_code error;
    buffer_.clear();
    error_ = {};
    timedOut_ = false;
    socket_.open(tcp::v4(), error);
    if (!error) {
        // The port is picked at connect, so each source address has the whole ephemeral range per server.
        int one = 1;
        setsockopt(socket_.native_handle(), IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
        socket_.bind(tcp::endpoint(source, 0), error);
    }
    if (!error) {
        co_await socket_.async_connect(server, Redirect(error));
    }
    if (!error) {
        socket_.set_option(tcp::no_delay(true), error);
    }
    if (error) {
        error_ = error;
        Close();
        co_return false;
    }
    co_return true;
}

asio::awaitable<bool> Connection::Write(std::string_view bytes) {
    asio::error_code error;
    co_await asio::async_write(socket_, asio::buffer(bytes.data(), bytes.size()), Redirect(error));
    if (error) {
        error_ = error;
        Close();
        co_return false;
    }
    co_return true;
}

asio::awaitable<bool> Connection::Fill() {
    // Straight into the buffer's tail: a chunk on the coroutine's frame would be allocated with every read.
    constexpr std::size_t kChunk = 4096;
    std::size_t had = buffer_.size();
    buffer_.resize(had + kChunk);
    asio::error_code error;
    std::size_t got =
        co_await socket_.async_read_some(asio::buffer(buffer_.data() + had, kChunk), Redirect(error));
    buffer_.resize(had + got);
    if (error) {
        error_ = error;
        Close();
        co_return got > 0;
    }
    co_return true;
}

asio::awaitable<std::optional<Response>> Connection::ReadResponse() {
    std::size_t headEnd;
    while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
        if (buffer_.size() > kMaxHeadBytes || !IsOpen() || !co_await Fill()) {
            co_return std::nullopt;
        }
    }
    auto head = ParseHead(std::string_view(buffer_).substr(0, headEnd));
    if (!head) {
        Close();
        co_return std::nullopt;
    }
    Response response{head->status, head->close, {}};
    std::size_t at = headEnd + 4;
    if (head->chunked) {
        while (true) {
            std::size_t lineEnd;
            while ((lineEnd = buffer_.find("\r\n", at)) == std::string::npos) {
                if (!IsOpen() || !co_await Fill()) {
                    co_return std::nullopt;
                }
            }
            std::size_t size = 0;
            std::from_chars(buffer_.data() + at, buffer_.data() + lineEnd, size, 16);
            if (size > kMaxBodyBytes - response.body.size()) {
                Close();
                co_return std::nullopt;
            }
            // The chunk, its CRLF; the last (empty) chunk is followed by a blank line (no trailers here).
            std::size_t need = lineEnd + 2 + size + 2;
            while (buffer_.size() < need) {
                if (!IsOpen() || !co_await Fill()) {
                    co_return std::nullopt;
                }
            }
            response.body.append(buffer_, lineEnd + 2, size);
            at = need;
            if (size == 0) {
                break;
            }
        }
    } else if (head->length) {
        while (buffer_.size() < at + *head->length) {
            if (!IsOpen() || !co_await Fill()) {
                co_return std::nullopt;
            }
        }
        response.body.assign(buffer_, at, *head->length);
        at += *head->length;
    } else {
        // No length: the body runs to the end of the connection.
        while (IsOpen() && buffer_.size() - at <= kMaxBodyBytes && co_await Fill()) {
        }
        response.body.assign(buffer_, at, std::string::npos);
        at = buffer_.size();
        response.close = true;
    }
    buffer_.erase(0, at);
    co_return response;
}

asio::awaitable<int> Connection::WaitForClose() {
    int status = 0;
    while (IsOpen() && co_await Fill()) {
        if (status == 0 && buffer_.size() >= 12 && buffer_.compare(0, 5, "HTTP/") == 0) {
            std::from_chars(buffer_.data() + 9, buffer_.data() + 12, status);
        }
        if (buffer_.size() > kMaxHeadBytes) {
            buffer_.erase(12);
        }
    }
    co_return status;
}

void Connection::SetDeadline(Clock::duration within) {
    deadline_.expires_after(within);
    deadline_.async_wait([self = weak_from_this()](asio::error_code error) {
        auto connection = self.lock();
        // A deadline moved after this wait fired is not passed yet.
        if (error || !connection || connection->deadline_.expiry() > Clock::now()) {
            return;
        }
        connection->timedOut_ = true;
        connection->Close();
    });
}

void Connection::ClearDeadline() {
    deadline_.expires_at(Clock::time_point::max());
}

void Connection::Close() {
    asio::error_code ignored;
    socket_.close(ignored);
}

std::string RequestText(std::string_view method, std::string_view path, std::string_view headers,
                        std::string_view body) {
    std::string text;
    text.reserve(128 + headers.size() + body.size());
    text.append(method).append(" ").append(path).append(" HTTP/1.1\r\nHost: 127.0.0.1\r\n").append(headers);
    if (!body.empty() || method == "POST" || method == "PUT") {
        text.append("Content-Type: application/json\r\nContent-Length: ")
            .append(std::to_string(body.size()))
            .append("\r\n");
    }
    text.append("\r\n").append(body);
    return text;
}

std::optional<Response> FetchOnce(const tcp::endpoint& server, const std::string& request,
                                  Clock::duration timeout) {
    asio::io_context io;
    std::optional<Response> answer;
    auto connection = std::make_shared<Connection>(io);
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            connection->SetDeadline(timeout);
            if (co_await connection->Connect(server, asio::ip::make_address("127.0.0.1")) &&
                co_await connection->Write(request)) {
                answer = co_await connection->ReadResponse();
            }
            connection->ClearDeadline();
            connection->Close();
        },
        asio::detached);
    io.run();
    return answer;
}

}  // namespace http_front
