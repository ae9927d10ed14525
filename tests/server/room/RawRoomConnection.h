#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/room/FrameDecoder.h"
#include "net/room/Protocol.h"
#include "support/ServerProcess.h"

namespace tallyra::test {

// A bare TCP connection to the room service for tests that speak the protocol by hand: send any bytes,
// read whole messages with a time limit, see whether the server has closed the connection. Over TLS the
// bytes go inside the stream (OpenSSL, trusting only the server's certificate).
class RawRoomConnection {
public:
    // Speaks the server's wire: TLS when it serves TLS.
    explicit RawRoomConnection(const ServerProcess& server)
        : RawRoomConnection(server.Host(), server.RoomPort()) {
        if (server.Tls()) {
            StartTls(server.TlsCertificate());
        }
    }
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
        SSL_free(ssl_);
        SSL_CTX_free(context_);
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    RawRoomConnection(const RawRoomConnection&) = delete;
    RawRoomConnection& operator=(const RawRoomConnection&) = delete;

    // Handshakes as a TLS client trusting `caFile`; throws when the handshake fails or takes over 5 seconds.
    void StartTls(const std::string& caFile) {
        // OpenSSL writes with write(2): a server that has closed the connection must not end the test.
        signal(SIGPIPE, SIG_IGN);
        context_ = SSL_CTX_new(TLS_client_method());
        SSL_CTX_load_verify_locations(context_, caFile.c_str(), nullptr);
        SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
        ssl_ = SSL_new(context_);
        SSL_set_fd(ssl_, fd_);
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            int result = SSL_connect(ssl_);
            if (result == 1) {
                return;
            }
            if (!WaitFor(SSL_get_error(ssl_, result), deadline)) {
                throw std::runtime_error("TLS handshake with the room service failed");
            }
        }
    }

    bool SendBytes(const std::vector<std::uint8_t>& bytes) {
        if (ssl_ != nullptr) {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            std::size_t sent = 0;
            while (sent < bytes.size()) {
                int n = SSL_write(ssl_, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
                if (n > 0) {
                    sent += static_cast<std::size_t>(n);
                } else if (!WaitFor(SSL_get_error(ssl_, n), deadline)) {
                    return false;
                }
            }
            return true;
        }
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
    bool Send(const net::room::ClientMessage& message) {
        auto frame = net::room::Encode(message);
        return SendBytes(*frame);
    }
    // Closes the sending side only: the server sees the end of the stream.
    void Finish() { shutdown(fd_, SHUT_WR); }

    // The next message, or nothing when none comes within the limit or the server closed the connection.
    std::optional<net::room::ServerMessage> Next(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (messages_.empty() && !closed_) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                break;
            }
            std::uint8_t buffer[65536];
            ssize_t n = Receive(buffer, sizeof buffer, static_cast<int>(left.count()));
            if (n == 0) {
                continue;
            }
            if (n < 0) {
                closed_ = true;
                break;
            }
            decoder_.Feed(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)),
                          [&](auto payload) {
                              auto decoded = net::room::DecodeServerMessage(payload);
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
    // Bytes read within `waitMs`: 0 when none came, -1 when the server closed the connection.
    ssize_t Receive(std::uint8_t* buffer, std::size_t size, int waitMs) {
        if (ssl_ == nullptr || SSL_pending(ssl_) == 0) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, waitMs) <= 0) {
                return 0;
            }
        }
        if (ssl_ == nullptr) {
            ssize_t n = recv(fd_, buffer, size, 0);
            return n <= 0 ? -1 : n;
        }
        int n = SSL_read(ssl_, buffer, static_cast<int>(size));
        if (n > 0) {
            return n;
        }
        int error = SSL_get_error(ssl_, n);
        return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? 0 : -1;
    }

    // Waits for the socket as OpenSSL asked; false for any other failure or past the deadline.
    bool WaitFor(int sslError, std::chrono::steady_clock::time_point deadline) {
        if (sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE) {
            return false;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        pollfd p{fd_, static_cast<short>(sslError == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
        return left.count() > 0 && poll(&p, 1, static_cast<int>(left.count())) > 0;
    }

    int fd_ = -1;
    SSL_CTX* context_ = nullptr;
    SSL* ssl_ = nullptr;
    bool closed_ = false;
    net::room::FrameDecoder decoder_;
    std::vector<net::room::ServerMessage> messages_;
};

}  // namespace tallyra::test
