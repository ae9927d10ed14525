/*
 * Runs a RoomCore inside the process and joins it to clients without a network, with faults set by
 * player name. A client's frame goes from InMemoryTransport::Send into the core; what the core
 * sends comes to Impl::Send, which drops, holds, delays or hands it over. One mutex guards all of
 * this and is held while handlers run, so a handler must not call back into the server or its
 * transport. Cuts made while the core is working wait for FinishCuts. Delayed deliveries arrive
 * only through Pump.
 */
#include "sdk/room/InMemoryRoomServer.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <unordered_map>

namespace sdk::room {

using net::room::PeerId;
namespace msg = net::room::msg;

namespace {

using Payload = std::vector<std::uint8_t>;

// One delivery on its way to a connection.
struct Pending {
    PeerId peer = 0;
    Payload payload;
    net::room::Clock::time_point due{};
};

// What goes wrong on the way to the connections of one player name.
struct Faults {
    bool hold = false;
    std::deque<Pending> held;
    std::chrono::milliseconds delay{0};
    std::deque<Pending> delayed;
    InMemoryRoomServer::DeliveryMatch drop;
    // Used up by its first match, whereas `drop` stays until it is replaced.
    InMemoryRoomServer::DeliveryMatch cutWhen;
    // Tested when a hello arrives, so a connection can still be opened.
    bool unreachable = false;
};

// Both limits become 24 * 365 = 8760 hours, so the clock can jump far ahead without reaching them.
net::room::RoomCoreOptions NeverSilent(net::room::RoomCoreOptions options) {
    options.timeout = std::chrono::hours(24 * 365);
    options.helloTimeout = options.timeout;
    return options;
}

struct Connection {
    Transport::Handler handler;
    std::string player;  // from its hello; empty until then
};

std::optional<net::room::ServerMessage> Decode(const Payload& payload) {
    return net::room::DecodeServerMessage(payload).message;
}

// Who a delivery comes from, for reordering: a player's actor, or 0 for the room itself.
std::int32_t SenderOf(const Payload& payload) {
    auto message = Decode(payload);
    if (!message) {
        return 0;
    }
    if (const auto* call = std::get_if<msg::CallEvent>(&*message)) {
        return call->sender;
    }
    if (const auto* object = std::get_if<msg::ObjectCreated>(&*message)) {
        return object->owner;
    }
    if (const auto* entered = std::get_if<msg::PlayerEntered>(&*message)) {
        return entered->player.actor;
    }
    if (const auto* left = std::get_if<msg::PlayerLeft>(&*message)) {
        return left->actor;
    }
    return 0;
}

// Another interleaving of the senders; each sender's deliveries keep their order.
std::deque<Pending> Mixed(std::deque<Pending> held, std::uint32_t seed) {
    std::map<std::int32_t, std::deque<Pending>> bySender;
    for (auto& waiting : held) {
        bySender[SenderOf(waiting.payload)].push_back(std::move(waiting));
    }
    std::mt19937 random(seed);
    std::deque<Pending> mixed;
    while (!bySender.empty()) {
        auto it = bySender.begin();
        // Picks a sender, not a delivery, with equal chance. From A1 A2 B1 can come A1 B1 A2 or B1
        // A1 A2, but never A2 before A1. The map is ordered by actor, so the same seed repeats the
        // same picks.
        std::advance(it, std::uniform_int_distribution<std::size_t>(0, bySender.size() - 1)(random));
        mixed.push_back(std::move(it->second.front()));
        it->second.pop_front();
        if (it->second.empty()) {
            bySender.erase(it);
        }
    }
    return mixed;
}

}  // namespace

struct InMemoryRoomServer::Impl final : net::room::Outbox {
    // In the initializers `clock` is the parameter, not the member; an empty one means the real
    // clock. `log` is declared before `core`, so it exists by the time the core can write to it.
    Impl(net::room::RoomCoreOptions options, ClockFunction clock)
        : clock(clock ? std::move(clock) : ClockFunction([] { return net::room::Clock::now(); })),
          core(
              *this, [this](std::string_view line) { log.emplace_back(line); }, NeverSilent(options)) {}

    mutable std::mutex mutex;
    ClockFunction clock;
    std::vector<std::string> log;
    net::room::RoomCore core;
    std::unordered_map<PeerId, Connection> connections;
    std::unordered_map<std::string, Faults> faults;
    // Connections cut from inside the core's own calls; the core hears of them when its call is over.
    std::vector<PeerId> cutLater;
    // Connections with more to come once they have read what they were sent. Deliveries here are handed
    // to the client's queue at once, so what was sent counts as read when the core's call is over.
    std::vector<PeerId> drainLater;
    // Starts at 1, as 0 marks a transport that is not open. Numbers are not reused, so an old
    // delivery cannot reach a player's next connection.
    PeerId nextPeer = 1;

    // Null until a hello has given a name, and for names without a faults entry; such traffic goes
    // straight through.
    Faults* FaultsOf(PeerId peer) {
        auto connection = connections.find(peer);
        if (connection == connections.end() || connection->second.player.empty()) {
            return nullptr;
        }
        auto found = faults.find(connection->second.player);
        return found == faults.end() ? nullptr : &found->second;
    }

    void HandOver(PeerId peer, Payload payload) {
        // Held or delayed deliveries can outlive their connection; they are discarded here.
        if (auto it = connections.find(peer); it != connections.end()) {
            it->second.handler.received(std::move(payload));
        }
    }

    // The client hears at once; the room when the core is free to hear it.
    void CutFromInside(PeerId peer, const std::string& reason) {
        auto it = connections.find(peer);
        if (it == connections.end()) {
            return;
        }
        // Erased before the client is told, so the peer already counts as gone and later sends in
        // the same core call stop at the lookup in Send.
        auto handler = std::move(it->second.handler);
        connections.erase(it);
        handler.closed(reason);
        cutLater.push_back(peer);
    }

    // After every call into the core: the room hears of the connections cut meanwhile (which may cut more)
    // and of those that have read what they were sent.
    void FinishCuts() {
        while (!cutLater.empty() || !drainLater.empty()) {
            if (!cutLater.empty()) {
                PeerId peer = cutLater.back();
                cutLater.pop_back();
                core.Disconnected(peer, "connection cut");
                continue;
            }
            // Taken as a batch, because Drained can lead the core to call NotifyWhenDrained again,
            // which would grow the list during the loop. New requests are served in the next
            // round.
            auto drained = std::move(drainLater);
            drainLater.clear();
            for (PeerId peer : drained) {
                core.Drained(peer);
            }
        }
    }

    void CutNow(const std::string& player) {
        // Collected first, since CutFromInside erases from the map being searched.
        std::vector<PeerId> peers;
        for (const auto& [peer, connection] : connections) {
            if (connection.player == player) {
                peers.push_back(peer);
            }
        }
        for (PeerId peer : peers) {
            CutFromInside(peer, "connection cut");
        }
        // Deliveries on their way are lost with the connection, but the hold, the delay and the
        // matches stay set for the next one.
        if (auto found = faults.find(player); found != faults.end()) {
            found->second.held.clear();
            found->second.delayed.clear();
        }
        FinishCuts();
    }

    void DeliverDue(Faults& f) {
        const auto now = clock();
        // Only the front is tested, which keeps the order when the delay shrinks. Sent at 0 ms
        // with a delay of 100 and at 10 ms with none, two deliveries are due at 100 and 10, yet
        // the second waits until 100.
        while (!f.delayed.empty() && f.delayed.front().due <= now) {
            Pending waiting = std::move(f.delayed.front());
            f.delayed.pop_front();
            HandOver(waiting.peer, std::move(waiting.payload));
        }
    }

    // Outbox: under the mutex, from inside the core. The handlers only queue for the client.
    void Send(PeerId peer, const net::room::Frame& frame) override {
        // The core may still send to a peer that was cut earlier in the same call.
        if (!connections.contains(peer)) {
            return;
        }
        Payload payload(frame->begin() + 4, frame->end());
        Faults* f = FaultsOf(peer);
        if (f == nullptr) {
            HandOver(peer, std::move(payload));
            return;
        }
        // A delivery that fits both matches cuts the connection, and one that cannot be decoded
        // passes both.
        if (f->cutWhen || f->drop) {
            auto message = Decode(payload);
            if (message && f->cutWhen && f->cutWhen(*message)) {
                f->cutWhen = {};
                CutFromInside(peer, "connection cut");
                return;
            }
            if (message && f->drop && f->drop(*message)) {
                return;
            }
        }
        // Holding comes before delaying. A delivery without a delay still queues behind delayed
        // ones, or it would overtake them.
        if (f->hold) {
            f->held.push_back({peer, std::move(payload), {}});
        } else if (f->delay.count() > 0 || !f->delayed.empty()) {
            f->delayed.push_back({peer, std::move(payload), clock() + f->delay});
        } else {
            HandOver(peer, std::move(payload));
        }
    }
    void NotifyWhenDrained(PeerId peer) override { drainLater.push_back(peer); }
    // The core itself asked for this, so the peer is not put in `cutLater` to be reported back.
    void Close(PeerId peer) override {
        if (auto it = connections.find(peer); it != connections.end()) {
            auto handler = std::move(it->second.handler);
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
        // In the map before the core hears of the peer, or Send would discard what the core sends
        // from Connected.
        server_->connections.emplace(peer_, Connection{std::move(handler), {}});
        server_->core.Connected(peer_, "memory:" + std::to_string(peer_), server_->clock());
        opened();
    }

    void Send(const net::room::Frame& frame) override {
        std::lock_guard lock(server_->mutex);
        auto connection = server_->connections.find(peer_);
        if (peer_ == 0 || connection == server_->connections.end()) {
            return;
        }
        std::span<const std::uint8_t> payload = std::span(*frame).subspan(4);
        // The name is taken from the hello before the core sees it, so the player's faults already
        // apply to the core's reply. Once known, it does not change and later frames are not
        // decoded here.
        if (connection->second.player.empty()) {
            auto decoded = net::room::DecodeClientMessage(payload);
            if (decoded.message) {
                if (const auto* hello = std::get_if<msg::Hello>(&*decoded.message)) {
                    connection->second.player = hello->playerName;
                    if (auto f = server_->faults.find(hello->playerName);
                        f != server_->faults.end() && f->second.unreachable) {
                        // The core never gets this hello, but it knows the peer from Open, so
                        // FinishCuts reports the disconnect.
                        server_->CutFromInside(peer_, "connection cut");
                        server_->FinishCuts();
                        return;
                    }
                }
            }
        }
        server_->core.Received(peer_, payload, server_->clock());
        server_->FinishCuts();
    }

    void Close() override {
        if (peer_ == 0) {
            return;
        }
        std::lock_guard lock(server_->mutex);
        // Nothing is erased when the server side has already ended the connection, so the core is
        // not told twice. The client's own `closed` handler is not called.
        if (server_->connections.erase(peer_) > 0) {
            server_->core.Disconnected(peer_, "closed by the client");
            server_->FinishCuts();
        }
        peer_ = 0;
    }

private:
    std::shared_ptr<InMemoryRoomServer::Impl> server_;
    PeerId peer_ = 0;
};

}  // namespace

InMemoryRoomServer::InMemoryRoomServer(net::room::RoomCoreOptions options, ClockFunction clock)
    : impl_(std::make_shared<Impl>(options, std::move(clock))) {}

InMemoryRoomServer::~InMemoryRoomServer() = default;

TransportFactory InMemoryRoomServer::Transports() {
    // Each transport shares ownership of the server's state and can outlive the
    // InMemoryRoomServer.
    return [server = impl_] { return std::make_unique<InMemoryTransport>(server); };
}

void InMemoryRoomServer::Tick() {
    std::lock_guard lock(impl_->mutex);
    impl_->core.Tick(impl_->clock());
    impl_->FinishCuts();
}

void InMemoryRoomServer::DropAllConnections() {
    std::lock_guard lock(impl_->mutex);
    // With the map emptied first, whatever the core sends about one departure finds no connection,
    // so the others do not receive it.
    auto connections = std::move(impl_->connections);
    impl_->connections.clear();
    for (auto& [peer, connection] : connections) {
        impl_->core.Disconnected(peer, "connection dropped");
        connection.handler.closed("connection dropped");
    }
    impl_->FinishCuts();
}

void InMemoryRoomServer::Stop() {
    std::lock_guard lock(impl_->mutex);
    // Copied because Drop may lead the core to call Close, which erases from the map.
    std::vector<PeerId> peers;
    for (const auto& [peer, connection] : impl_->connections) {
        peers.push_back(peer);
    }
    for (PeerId peer : peers) {
        impl_->core.Drop(peer, net::room::GoodbyeReason::ShuttingDown, "server stopping");
    }
    impl_->FinishCuts();
}

void InMemoryRoomServer::Hold(const std::string& player) {
    std::lock_guard lock(impl_->mutex);
    // The entry is made if need be, so a fault can be set before the player connects.
    impl_->faults[player].hold = true;
}

void InMemoryRoomServer::Release(const std::string& player, ReleaseOrder order, std::uint32_t seed) {
    std::lock_guard lock(impl_->mutex);
    Faults& f = impl_->faults[player];
    f.hold = false;
    std::deque<Pending> held = std::move(f.held);
    f.held.clear();
    if (order == ReleaseOrder::Mixed) {
        held = Mixed(std::move(held), seed);
    }
    for (auto& waiting : held) {
        // A delay counts from the release, not from the original send: released at 200 ms with a
        // delay of 50, a delivery is due at 250.
        if (f.delay.count() > 0 || !f.delayed.empty()) {
            f.delayed.push_back({waiting.peer, std::move(waiting.payload), impl_->clock() + f.delay});
        } else {
            impl_->HandOver(waiting.peer, std::move(waiting.payload));
        }
    }
}

void InMemoryRoomServer::Delay(const std::string& player, std::chrono::milliseconds delay) {
    std::lock_guard lock(impl_->mutex);
    // Applies to later sends; queued ones keep their due time, even when the delay goes back to 0.
    impl_->faults[player].delay = delay;
}

void InMemoryRoomServer::DropDeliveries(const std::string& player, DeliveryMatch which) {
    std::lock_guard lock(impl_->mutex);
    // The connection stays up and neither side is told of the loss. An empty match ends the
    // dropping.
    impl_->faults[player].drop = std::move(which);
}

void InMemoryRoomServer::Cut(const std::string& player) {
    std::lock_guard lock(impl_->mutex);
    // The player may connect again at once, unlike after SetReachable with false.
    impl_->CutNow(player);
}

void InMemoryRoomServer::SetReachable(const std::string& player, bool reachable) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults[player].unreachable = !reachable;
    if (!reachable) {
        impl_->CutNow(player);
    }
}

void InMemoryRoomServer::CutWhen(const std::string& player, DeliveryMatch when) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults[player].cutWhen = std::move(when);
}

void InMemoryRoomServer::Pump() {
    std::lock_guard lock(impl_->mutex);
    // Due deliveries go first, so clients get them ahead of what the Tick below sends.
    for (auto& [player, f] : impl_->faults) {
        impl_->DeliverDue(f);
    }
    impl_->core.Tick(impl_->clock());
    impl_->FinishCuts();
}

std::size_t InMemoryRoomServer::Waiting(const std::string& player) const {
    std::lock_guard lock(impl_->mutex);
    auto found = impl_->faults.find(player);
    return found == impl_->faults.end() ? 0 : found->second.held.size() + found->second.delayed.size();
}

InMemoryRoomServer::DeliveryMatch InMemoryRoomServer::CallNamed(std::string name) {
    return [name = std::move(name)](const net::room::ServerMessage& message) {
        const auto* call = std::get_if<msg::CallEvent>(&message);
        // Other kinds of message do not match, so under DropDeliveries they still arrive.
        return call != nullptr && call->name == name;
    };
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
    // LogLines takes the mutex and returns a copy; holding the mutex here as well would lock it
    // twice.
    for (const auto& line : LogLines()) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace sdk::room
