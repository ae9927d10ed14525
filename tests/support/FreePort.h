#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tallyra::test {

// A loopback port where no server is, for as long as this lives: the port is bound, so no other program
// can take it, and never listens, so a client's connection is refused at once. (A port that was merely
// free a moment ago may have been taken by another test's server since.)
class RefusingLoopbackPort {
public:
    RefusingLoopbackPort() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    RefusingLoopbackPort(const RefusingLoopbackPort&) = delete;
    RefusingLoopbackPort& operator=(const RefusingLoopbackPort&) = delete;
    ~RefusingLoopbackPort() { Release(); }

    int Port() const { return port_; }

    // Frees the port for a server about to listen on it, which should follow at once.
    void Release() {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace tallyra::test
