// fleet_join: the time from "join" to "in the room" on a fleet of two room processes that share one lobby
// through Redis, for a join through the process that owns the room and for one through the other process
// (which holds a seat there and answers with a redirect: the client connects to the owner, says hello and
// joins there with the seat's ticket). Starts a redis-server and two tallyra-server --room-only on 127.0.0.1
// itself, and prints p50 and p99 of each.
//
//   fleet_join [--joins N]
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/room/FrameDecoder.h"
#include "net/room/Protocol.h"
#include "support/RedisServer.h"
#include "support/RoomProcess.h"

namespace {

namespace room = net::room;
namespace msg = net::room::msg;
using Clock = std::chrono::steady_clock;

// One blocking client on loopback.
class Client {
public:
    explicit Client(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("cannot connect to port " + std::to_string(port));
        }
    }
    ~Client() { close(fd_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void Send(const room::ClientMessage& message) {
        const room::Frame frame = room::Encode(message);
        if (write(fd_, frame->data(), frame->size()) != static_cast<ssize_t>(frame->size())) {
            throw std::runtime_error("write failed");
        }
    }
    // The next message of type T (others are skipped), within 5 seconds.
    template <class T>
    T Await() {
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        for (;;) {
            while (!messages_.empty()) {
                room::ServerMessage message = std::move(messages_.front());
                messages_.pop_front();
                if (auto* found = std::get_if<T>(&message)) {
                    return *found;
                }
                if (auto* refused = std::get_if<msg::Refused>(&message)) {
                    throw std::runtime_error("refused: " + refused->text);
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd wait{fd_, POLLIN, 0};
            std::uint8_t buffer[4096];
            ssize_t n = 0;
            if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0 ||
                (n = read(fd_, buffer, sizeof buffer)) <= 0) {
                throw std::runtime_error("no answer from the room process");
            }
            decoder_.Feed(std::span(buffer, static_cast<std::size_t>(n)),
                          [&](std::span<const std::uint8_t> payload) {
                              auto decoded = room::DecodeServerMessage(payload);
                              if (decoded.message) {
                                  messages_.push_back(std::move(*decoded.message));
                              }
                              return true;
                          });
        }
    }
    void Hello(const std::string& name) {
        Send(msg::Hello{room::kProtocolVersion, "bench", name});
        Send(msg::FollowRedirects{});
        Send(msg::BringSeats{});
        Await<msg::Welcome>();
    }

private:
    int fd_ = -1;
    room::FrameDecoder decoder_;
    std::deque<room::ServerMessage> messages_;
};

int PortOf(const std::string& address) {
    return std::stoi(address.substr(address.rfind(':') + 1));
}

// Milliseconds of one join from a client already connected to `port`.
double Join(int port, const std::string& name, int& redirects) {
    Client client(port);
    client.Hello("joiner");
    const auto start = Clock::now();
    client.Send(msg::JoinRoom{name});
    // The other process holds a seat in the fleet and answers with a redirect to the owner.
    auto redirect = client.Await<msg::Redirect>();
    ++redirects;
    Client there(PortOf(redirect.address));
    there.Hello("joiner");
    there.Send(msg::JoinRoom{redirect.room, redirect.seat});
    there.Await<msg::RoomEntered>();
    const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    there.Send(msg::LeaveRoom{});  // so the seat is not kept for a rejoin
    there.Await<msg::RoomLeft>();
    return took;
}

double JoinHere(int port, const std::string& name) {
    Client client(port);
    client.Hello("joiner");
    const auto start = Clock::now();
    client.Send(msg::JoinRoom{name});
    client.Await<msg::RoomEntered>();
    const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    client.Send(msg::LeaveRoom{});
    client.Await<msg::RoomLeft>();
    return took;
}

void Print(const char* what, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) {
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))];
    };
    std::printf("%-44s n=%zu  p50 %.3f ms  p99 %.3f ms  max %.3f ms\n", what, samples.size(), at(0.5),
                at(0.99), samples.back());
}

}  // namespace

int main(int argc, char** argv) {
    int joins = 500;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--joins") == 0) {
            joins = std::max(10, std::atoi(argv[i + 1]));
        }
    }
    if (!tallyra::test::RedisServer::Available()) {
        std::fprintf(stderr, "fleet_join: redis-server is not installed\n");
        return 1;
    }
    tallyra::test::RedisServer redis;
    tallyra::test::RoomProcess owner(redis.Url());
    // Every join comes from 127.0.0.1: the bound on seats one address may hold a minute is lifted.
    tallyra::test::RoomProcess other(redis.Url(), {"--room-seat-holds-per-address", "1000000000"});
    Client host(owner.Port());
    host.Hello("host");
    host.Send(msg::CreateRoom{"Bench", {}});
    host.Await<msg::RoomEntered>();

    std::vector<double> here, through;
    int redirects = 0;
    for (int i = 0; i < joins; ++i) {
        here.push_back(JoinHere(owner.Port(), "Bench"));
        through.push_back(Join(other.Port(), "Bench", redirects));
    }
    Print("join through the owning process", here);
    Print("join through the other process (redirected)", through);
    std::printf("redirects followed: %d of %d\n", redirects, joins);
    return 0;
}
