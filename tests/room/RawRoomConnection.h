#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/room/core/FrameDecoder.h"
#include "server/room/core/Protocol.h"

namespace tallyra::test {

// A bare TCP connection to the room service for tests that speak the protocol by hand: send any bytes,
// read whole messages with a time limit, see whether the server has closed the connection.
class RawRoomConnection {
public:
    RawRoomConnection(const std::string& host, int port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, host.c_str(), &address.sin_addr);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd_);
            throw std::runtime_error("cannot connect to the room service");
        }
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~RawRoomConnection() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    RawRoomConnection(const RawRoomConnection&) = delete;
    RawRoomConnection& operator=(const RawRoomConnection&) = delete;

    bool SendBytes(const std::vector<std::uint8_t>& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    bool Send(const server::room::ClientMessage& message) {
        auto frame = server::room::Encode(message);
        return SendBytes(*frame);
    }
    // Closes the sending side only: the server sees the end of the stream.
    void Finish() { shutdown(fd_, SHUT_WR); }

    // The next message, or nothing when none comes within the limit or the server closed the connection.
    std::optional<server::room::ServerMessage> Next(
        std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (messages_.empty() && !closed_) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                break;
            }
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                continue;
            }
            std::uint8_t buffer[65536];
            ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closed_ = true;
                break;
            }
            decoder_.Feed(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)),
                          [&](auto payload) {
                              auto decoded = server::room::DecodeServerMessage(payload);
                              if (decoded.message) {
                                  messages_.push_back(std::move(*decoded.message));
                              }
                              return true;
                          });
        }
        if (messages_.empty()) {
            return std::nullopt;
        }
        auto message = std::move(messages_.front());
        messages_.erase(messages_.begin());
        return message;
    }
    // Reads until a message of this kind comes; the ones before it are skipped.
    template <class T>
    std::optional<T> Await(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (auto message = Next(std::chrono::duration_cast<std::chrono::milliseconds>(
                   deadline - std::chrono::steady_clock::now()))) {
            if (auto* found = std::get_if<T>(&*message)) {
                return std::move(*found);
            }
        }
        return std::nullopt;
    }
    // Whether the server ends the connection within the limit (messages before the end are skipped).
    bool ClosedByServer(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!closed_ && std::chrono::steady_clock::now() < deadline) {
            Next(std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                       std::chrono::steady_clock::now()));
        }
        return closed_;
    }
    void SetReceiveBuffer(int bytes) { setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes); }

private:
    int fd_ = -1;
    bool closed_ = false;
    server::room::FrameDecoder decoder_;
    std::vector<server::room::ServerMessage> messages_;
};

}  // namespace tallyra::test
