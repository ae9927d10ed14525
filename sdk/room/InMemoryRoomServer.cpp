#include "sdk/room/InMemoryRoomServer.h"

#include <mutex>
#include <unordered_map>

namespace sdk::room {

using server::room::PeerId;

struct InMemoryRoomServer::Impl final : server::room::Outbox {
    Impl(server::room::RoomCoreOptions options, ClockFunction clock)
        : clock(clock ? std::move(clock) : ClockFunction([] { return server::room::Clock::now(); })),
          core(
              *this, [this](std::string_view line) { log.emplace_back(line); }, options) {}

    mutable std::mutex mutex;
    ClockFunction clock;
    std::vector<std::string> log;
    server::room::RoomCore core;
    std::unordered_map<PeerId, Transport::Handler> connections;
    PeerId nextPeer = 1;

    // Outbox: under the mutex, from inside the core. The handlers only queue for the client.
    void Send(PeerId peer, const server::room::Frame& frame) override {
        if (auto it = connections.find(peer); it != connections.end()) {
            it->second.received(std::vector<std::uint8_t>(frame->begin() + 4, frame->end()));
        }
    }
    void Close(PeerId peer) override {
        if (auto it = connections.find(peer); it != connections.end()) {
            auto handler = std::move(it->second);
            connections.erase(it);
            handler.closed("closed by the server");
        }
    }
};

namespace {

class InMemoryTransport final : public Transport {
public:
    explicit InMemoryTransport(std::shared_ptr<InMemoryRoomServer::Impl> server)
        : server_(std::move(server)) {}
    ~InMemoryTransport() override { Close(); }

    void Open(Handler handler) override {
        std::lock_guard lock(server_->mutex);
        peer_ = server_->nextPeer++;
        auto opened = handler.opened;
        server_->connections.emplace(peer_, std::move(handler));
        server_->core.Connected(peer_, "memory:" + std::to_string(peer_), server_->clock());
        opened();
    }

    void Send(const server::room::Frame& frame) override {
        std::lock_guard lock(server_->mutex);
        if (peer_ == 0 || !server_->connections.contains(peer_)) {
            return;
        }
        server_->core.Received(peer_, std::span(*frame).subspan(4), server_->clock());
    }

    void Close() override {
        if (peer_ == 0) {
            return;
        }
        std::lock_guard lock(server_->mutex);
        server_->connections.erase(peer_);
        server_->core.Disconnected(peer_, "closed by the client");
        peer_ = 0;
    }

private:
    std::shared_ptr<InMemoryRoomServer::Impl> server_;
    PeerId peer_ = 0;
};

}  // namespace

InMemoryRoomServer::InMemoryRoomServer(server::room::RoomCoreOptions options, ClockFunction clock)
    : impl_(std::make_shared<Impl>(options, std::move(clock))) {}

InMemoryRoomServer::~InMemoryRoomServer() = default;

TransportFactory InMemoryRoomServer::Transports() {
    return [server = impl_] { return std::make_unique<InMemoryTransport>(server); };
}

void InMemoryRoomServer::Tick() {
    std::lock_guard lock(impl_->mutex);
    impl_->core.Tick(impl_->clock());
}

void InMemoryRoomServer::DropAllConnections() {
    std::lock_guard lock(impl_->mutex);
    auto connections = std::move(impl_->connections);
    impl_->connections.clear();
    for (auto& [peer, handler] : connections) {
        impl_->core.Disconnected(peer, "connection dropped");
        handler.closed("connection dropped");
    }
}

std::size_t InMemoryRoomServer::ConnectionCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->core.PeerCount();
}

std::size_t InMemoryRoomServer::RoomCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->core.RoomCount();
}

std::vector<std::string> InMemoryRoomServer::LogLines() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

bool InMemoryRoomServer::Logged(std::string_view text) const {
    for (const auto& line : LogLines()) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace sdk::room
