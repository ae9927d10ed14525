#pragma once

// A bare TCP client for the server's hostile-input tests: it writes whatever bytes a test gives, as fast or
// as slowly as asked, and reads the answers' status lines, so a test can do what no well-behaved HTTP client
// would.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace tallyra::test {

class RawHttp {
public:
    RawHttp(const std::string& host, int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, host.c_str(), &address.sin_addr);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("cannot connect to " + host + ":" + std::to_string(port));
        }
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~RawHttp() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    RawHttp(const RawHttp&) = delete;
    RawHttp& operator=(const RawHttp&) = delete;

    // Writes the bytes; false once the server has closed the connection.
    bool Send(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Writes `step` bytes at a time with a pause between, until done or the server closes.
    bool Drip(const std::string& bytes, std::size_t step, std::chrono::milliseconds pause) {
        for (std::size_t at = 0; at < bytes.size(); at += step) {
            if (!Send(bytes.substr(at, step))) {
                return false;
            }
            std::this_thread::sleep_for(pause);
        }
        return true;
    }

    // The status of the next answer, its headers and body read past; 0 when the connection closes first, -1
    // when nothing comes within the time.
    int ReadStatus(std::chrono::milliseconds within) {
        auto deadline = std::chrono::steady_clock::now() + within;
        std::size_t headerEnd;
        while ((headerEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
            int got = Fill(deadline);
            if (got <= 0) {
                return got == 0 ? 0 : -1;
            }
        }
        std::string head = buffer_.substr(0, headerEnd);
        int status = head.starts_with("HTTP/1.") && head.size() > 12 ? std::atoi(head.c_str() + 9) : -2;
        std::size_t length = 0;
        for (std::size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
            std::string line = head.substr(at + 2, head.find("\r\n", at + 2) - at - 2);
            for (std::size_t i = 0; i < line.size() && line[i] != ':'; ++i) {
                line[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
            }
            if (line.starts_with("content-length:")) {
                length = std::strtoul(line.c_str() + 15, nullptr, 10);
            }
        }
        while (buffer_.size() < headerEnd + 4 + length) {
            if (Fill(deadline) <= 0) {
                return status;
            }
        }
        lastBody_ = buffer_.substr(headerEnd + 4, length);
        buffer_.erase(0, headerEnd + 4 + length);
        return status;
    }

    // Whether the server closes the connection within the time (what it still sends is read and dropped).
    bool ClosedWithin(std::chrono::milliseconds within) {
        auto deadline = std::chrono::steady_clock::now() + within;
        for (;;) {
            int got = Fill(deadline);
            if (got == 0) {
                return true;
            }
            if (got < 0) {
                return false;
            }
            buffer_.clear();
        }
    }

    const std::string& LastBody() const { return lastBody_; }

private:
    // Reads what has come: bytes read, 0 at the end of the stream (or a reset), -1 at the deadline.
    int Fill(std::chrono::steady_clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            return -1;
        }
        char chunk[16384];
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            return 0;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return static_cast<int>(n);
    }

    int fd_ = -1;
    std::string buffer_;
    std::string lastBody_;
};

}  // namespace tallyra::test
